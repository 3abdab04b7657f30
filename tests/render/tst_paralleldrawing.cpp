// SPDX-License-Identifier: MIT
// Misses of different models through the C interface, the entry points compiled into the test: only
// the database lookup holds the render mutex, so their drawings run at the same time.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "IconPainter.h"
#include "RefusedFeed.h"
#include "TalServerIconLib.h"

#include <QFile>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class TestParallelDrawing : public QObject
{
    Q_OBJECT

private slots:
    void missesOfDifferentModelsDrawAtOnce();
};

// Each drawing waits, within a bound, until another one is in progress beside it. Drawn one at a
// time (under the render mutex), the two never meet: each sees only itself.
void TestParallelDrawing::missesOfDifferentModelsDrawAtOnce()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.dataHome()));
    IconDbContent content = FixtureDb::standard(1, 1);
    content.models.append({QStringLiteral("ab-13"), QStringLiteral("ic_ab12")});
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), content));
    TalIconLibHandle handle =
            InitialIconLibDll(QFile::encodeName(folder.appDir()).constData(),
                              QFile::encodeName(folder.downloadDir()).constData(), 1, kRefusedFeed, 0);
    QVERIFY(handle);

    std::mutex mutex;
    std::condition_variable changed;
    int most = 0;
    IconPainter::setDrawingObserver([&](int inProgress) {
        std::unique_lock<std::mutex> lock(mutex);
        most = std::max(most, inProgress);
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return most >= 2; });
    });
    char answers[2][4096] = {};
    std::vector<std::thread> requests;
    for (int i = 0; i < 2; ++i)
        requests.emplace_back([&, i] { GetImagePath(handle, i == 0 ? "ab-12" : "ab-13", 64, 48, answers[i]); });
    for (std::thread &request : requests)
        request.join();
    IconPainter::setDrawingObserver(nullptr);
    UninitialIconLibDll(handle);

    QCOMPARE(most, 2);
    for (const char *answer : answers)
        QCOMPARE(QImage(QString::fromUtf8(answer)).size(), QSize(64, 48));
}

QTEST_GUILESS_MAIN(TestParallelDrawing)
#include "tst_paralleldrawing.moc"
