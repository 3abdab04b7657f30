// The library driven by a host without Qt, as a desktop host drives it.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "IconCacheName.h"
#include "IconHostRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {
const QString kNoFeed = QStringLiteral("http://127.0.0.1:9/SoftwareReleaseS.xml");

enum class Db { None, Standard, Garbage, NoModelTable, NoImageTable, NoStyleTable };

bool placeShipped(const AppFolder &folder, Db kind)
{
    IconDbContent content = FixtureDb::standard(5, 2);
    switch (kind) {
    case Db::None:
        return true;
    case Db::Garbage:
        return FixtureDb::writeGarbage(folder.shippedDbPath());
    case Db::NoModelTable:
        content.withModelTable = false;
        break;
    case Db::NoImageTable:
        content.withImageTable = false;
        break;
    case Db::NoStyleTable:
        content.withStyleTable = false;
        break;
    case Db::Standard:
        break;
    }
    return FixtureDb::write(folder.shippedDbPath(), content);
}
}

Q_DECLARE_METATYPE(Db)

class IconHostTest : public QObject
{
    Q_OBJECT

private slots:
    void cachedFileIsAnsweredAsIs();
    void badInputGetsDefinedAnswers_data();
    void badInputGetsDefinedAnswers();
};

void IconHostTest::cachedFileIsAnsweredAsIs()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeShipped(folder, Db::Standard));
    QVERIFY(QDir().mkpath(folder.cacheDir()));
    const QString cached = folder.cacheDir() + QStringLiteral("/AB-12_64x48.png");
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("cached earlier");
    file.close();

    const IconHostRun run = IconHostRun::run(folder, {QStringLiteral("--feed"), kNoFeed, QStringLiteral("--size"),
                                                      QStringLiteral("64x48"), QStringLiteral("AB-12")});
    QVERIFY2(run.finished && !run.crashed && run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.answers.size(), 1);
    // Native separators throughout: backslashes only, on Windows.
    QCOMPARE(run.answers[0].second, QDir::toNativeSeparators(cached));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("cached earlier"));
}

void IconHostTest::badInputGetsDefinedAnswers_data()
{
    QTest::addColumn<Db>("db");
    QTest::newRow("no database") << Db::None;
    QTest::newRow("database") << Db::Standard;
    QTest::newRow("not a database") << Db::Garbage;
    QTest::newRow("no model table") << Db::NoModelTable;
    QTest::newRow("no image table") << Db::NoImageTable;
    QTest::newRow("no style table") << Db::NoStyleTable;
}

void IconHostTest::badInputGetsDefinedAnswers()
{
    QFETCH(Db, db);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeShipped(folder, db));

    const QStringList models{QStringLiteral("AB-12"), QStringLiteral(""), QStringLiteral("a/b\\c"),
                             QStringLiteral(":*?\"<>|"), QStringLiteral("tab\there"),
                             QStringLiteral("x\" OR \"1\"=\"1"), QStringLiteral("'; DROP TABLE ModelIconTable; --"),
                             QStringLiteral("%1%2")};
    const IconHostRun run = IconHostRun::run(folder, QStringList{QStringLiteral("--feed"), kNoFeed,
                                                                 QStringLiteral("--null-model"), QStringLiteral("--size"),
                                                                 QStringLiteral("16x16"), QStringLiteral("--size"),
                                                                 QStringLiteral("0x16")} + models);
    QVERIFY2(run.finished && !run.crashed && run.exitCode == 0, qPrintable(run.errorOutput));
    const int perSize = models.size() + 1;
    QCOMPARE(run.answers.size(), 2 * perSize);
    for (int i = 0; i < run.answers.size(); ++i) {
        const bool zeroWidth = i >= perSize;
        const QString model = i % perSize < models.size() ? models[i % perSize] : QString();
        const QFileInfo path(run.answers[i].second);
        QVERIFY2(path.absolutePath() == folder.cacheDir(), qPrintable(path.filePath()));
        if (path.fileName() == QLatin1String("default_nas.png"))
            continue;
        // A model's own picture: named by the cache rule, written, and never for width 0.
        QVERIFY2(!zeroWidth, qPrintable(path.filePath()));
        QCOMPARE(path.fileName(), IconCacheName::fileName(model, 16, 16));
        QVERIFY(path.exists());
    }
    QVERIFY(QFile::exists(folder.shippedDbPath()) == (db != Db::None));
}

QTEST_GUILESS_MAIN(IconHostTest)
#include "tst_iconhost.moc"
