// SPDX-License-Identifier: MIT
// Host processes without Qt (iconhost) that live at the same time and share one per-user cache: a
// picture one of them was handed stays while it lives, whatever others of other styles and databases
// start and end meanwhile.
#include "AppFolder.h"
#include "CacheLayout.h"
#include "FixtureDb.h"
#include "IconCacheName.h"
#include "IconHostRun.h"
#include "RefusedFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {
const QString kModel = QStringLiteral("ab-12");

bool ranCleanly(const IconHostRun &run)
{
    return run.finished && !run.crashed && run.exitCode == 0;
}

QStringList hostArguments(const QString &style)
{
    return {QStringLiteral("--feed"), QString::fromLatin1(kRefusedFeed), QStringLiteral("--style"), style};
}

// The model's picture in a picture folder of cacheDir; empty while there is none.
QString pictureIn(const QString &cacheDir)
{
    const QString name = IconCacheName::fileName(kModel, 64, 64);
    for (const QString &folder : CacheLayout::pictureFolders(cacheDir)) {
        const QString path = QDir(cacheDir).filePath(folder + QLatin1Char('/') + name);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}
}

class ConcurrentHostsTest : public QObject
{
    Q_OBJECT

private slots:
    void livingHostKeepsItsPicturesWhileOthersComeAndGo();
};

// Host A (dark) is handed a picture and stays; host C (light) starts and ends; host B (dark, in another
// application folder, whose database gives another picture folder) starts and ends. A's folder is
// then the least recently started one.
void ConcurrentHostsTest::livingHostKeepsItsPicturesWhileOthersComeAndGo()
{
    AppFolder first;
    AppFolder second(QStringLiteral("other-app"));
    QTemporaryDir gate;
    QVERIFY(first.isValid() && second.isValid() && gate.isValid());
    QVERIFY(FixtureDb::write(first.shippedDbPath(), FixtureDb::standard(5, 2)));
    QVERIFY(FixtureDb::write(second.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QString release = gate.filePath(QStringLiteral("release"));

    IconHostRun hostA;
    std::thread runA([&] {
        hostA = IconHostRun::run(first,
                                 hostArguments(QStringLiteral("dark"))
                                         + QStringList{QStringLiteral("--wait-after"), release,
                                                       QStringLiteral("--wait-ms"), QStringLiteral("60000"), kModel},
                                 90000);
    });
    // Ends host A whatever this test's outcome.
    const auto endA = qScopeGuard([&] {
        QFile(release).open(QIODevice::WriteOnly);
        if (runA.joinable())
            runA.join();
    });
    // A's picture is there once A has drawn it, before its answer; then A waits for the release.
    QTRY_VERIFY_WITH_TIMEOUT(!pictureIn(first.cacheDir()).isEmpty(), 30000);
    const QString handedToA = pictureIn(first.cacheDir());

    const IconHostRun hostC = IconHostRun::run(first, hostArguments(QStringLiteral("light")) + QStringList{kModel});
    QVERIFY2(ranCleanly(hostC), qPrintable(hostC.errorOutput));
    const IconHostRun hostB = IconHostRun::run(first,
                                               hostArguments(QStringLiteral("dark"))
                                                       + QStringList{QStringLiteral("--app"), second.appDir(), kModel});
    QVERIFY2(ranCleanly(hostB), qPrintable(hostB.errorOutput));
    QCOMPARE(hostB.answers.size(), 1);
    QVERIFY(CacheLayout::pictureFolderOf(hostB.answers.first().second) != CacheLayout::pictureFolderOf(handedToA));

    QVERIFY(QFileInfo(handedToA).size() > 0);
    QVERIFY(QFile(release).open(QIODevice::WriteOnly));
    runA.join();
    QVERIFY2(ranCleanly(hostA), qPrintable(hostA.errorOutput));
    QCOMPARE(hostA.answers.size(), 1);
    QCOMPARE(QDir::fromNativeSeparators(hostA.answers.first().second), QDir::fromNativeSeparators(handedToA));
}

QTEST_GUILESS_MAIN(ConcurrentHostsTest)
#include "tst_concurrenthosts.moc"
