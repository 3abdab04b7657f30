// SPDX-License-Identifier: MIT
// The update in a Qt host whose thread processes events: the queued hand-over runs on the
// instance's thread (the library's own), teardown stays bounded, and request threads meet the
// worker safely.
#include "AppFolder.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "LogCapture.h"
#include "PlantedFiles.h"
#include "TalServerIconLib.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

// Loads the library into the test's own process and drives its exported functions against a local
// update host. Each test writes a version 5 database, calls offer() to publish version 7, then
// start(), and waits for a log line or a served request before it tears the instance down. The
// waits process events, which makes this a Qt host with a running event loop. Routes must be set
// before start(), and a handle must go to m_uninitial while its folder still exists.
class QtHostUpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void finishedDownloadIsHandedOverAndInstalled();
    void hostFilesInTheDownloadFolderSurvive();
    void teardownIsBounded_data();
    void teardownIsBounded();
    void requestThreadsWhileTheWorkerDownloads();

private:
    TalIconLibHandle start(const AppFolder &folder);
    void offer(const TestUpdateHost::Answer &download, int feedDelayMs = 0);
    int servedCount(const QByteArray &target) const;

    // The function pointers below lead into this library and are valid while it stays loaded.
    QLibrary m_library;
    InitialIconLibDllFn m_initial = nullptr;
    GetImagePathFn m_getImagePath = nullptr;
    UninitialIconLibDllFn m_uninitial = nullptr;
    TestUpdateHost m_host;
    // The version 7 database, both served as the download and compared with the installed file.
    QByteArray m_newDb;
};

// If a check fails here, Qt Test skips the test functions, so they can use the pointers without
// testing them.
void QtHostUpdateTest::initTestCase()
{
    m_library.setFileName(AppFolder::libraryPath());
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_initial = reinterpret_cast<InitialIconLibDllFn>(m_library.resolve("InitialIconLibDll"));
    m_getImagePath = reinterpret_cast<GetImagePathFn>(m_library.resolve("GetImagePath"));
    m_uninitial = reinterpret_cast<UninitialIconLibDllFn>(m_library.resolve("UninitialIconLibDll"));
    QVERIFY(m_initial && m_getImagePath && m_uninitial);
    QVERIFY(m_host.start());
    m_newDb = FixtureDb::databaseBytes(FixtureDb::standard(7, 2));
    QVERIFY(!m_newDb.isEmpty());
}

// Starts an instance whose data stays in the given folder. The caller owns the handle and gives it
// back through m_uninitial.
TalIconLibHandle QtHostUpdateTest::start(const AppFolder &folder)
{
    // Set before the library starts, because on Linux this variable decides where per-user data
    // goes.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.dataHome()));
    return m_initial(QFile::encodeName(folder.appDir()).constData(),
                     QFile::encodeName(folder.downloadDir()).constData(), 1,
                     m_host.url(QStringLiteral("/SoftwareReleaseS.xml")).toUtf8().constData(), 0);
}

// Publishes version 7 with the shipped style version 2. The delay applies to the feed; the
// download brings its own timing in its answer.
void QtHostUpdateTest::offer(const TestUpdateHost::Answer &download, int feedDelayMs)
{
    TestUpdateHost::Answer feed = TestUpdateHost::Answer::bytes(
            feedText(7, 2, m_host.url(QStringLiteral("/db/") + FixtureNames::downloadedDb())));
    feed.delayMs = feedDelayMs;
    m_host.setRoute(QStringLiteral("/SoftwareReleaseS.xml"), feed);
    m_host.setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(), download);
    // Forgets earlier requests, so that servedCount() starts from zero for this offer.
    m_host.clearRequests();
}

int QtHostUpdateTest::servedCount(const QByteArray &target) const
{
    int count = 0;
    for (const auto &request : m_host.requests())
        count += request.target == target;
    return count;
}

// Starts twice on one folder: the first instance downloads and installs, the second has to find
// the result on disk.
void QtHostUpdateTest::finishedDownloadIsHandedOverAndInstalled()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    offer(TestUpdateHost::Answer::bytes(m_newDb));

    // Capture begins before start() and covers all threads, since the awaited messages come from
    // the library's own.
    LogCapture log(LogCapture::AllThreads);
    TalIconLibHandle handle = start(folder);
    // On the library's thread, the finished worker's thread ends and the worker is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("TalCServerIconDB::deleteUpdatIconDb")), 10000);
    QVERIFY(log.contains(QStringLiteral("UpdateIconDb::downloadFinished")));
    m_uninitial(handle);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), m_newDb);
    QVERIFY(!QFile::exists(folder.downloadDir() + QLatin1Char('/') + FixtureNames::staging()));

    // Lines of the first instance must not satisfy the checks on the second.
    log.clear();
    // Without a feed the second instance can learn of version 7 from the installed file alone.
    m_host.removeRoute(QStringLiteral("/SoftwareReleaseS.xml"));
    handle = start(folder);
    QVERIFY(log.contains(QStringLiteral("localOnlineDbVersion: 7")));
    QVERIFY(log.contains(QStringLiteral("choseDbType: 1")));
    m_uninitial(handle);
}

// Plants files of the host inside the staging folder and next to it, some with the .svg ending,
// and lets a whole update and a drawing pass over them.
void QtHostUpdateTest::hostFilesInTheDownloadFolderSurvive()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    offer(TestUpdateHost::Answer::bytes(m_newDb));
    const QString download = folder.downloadDir();
    PlantedFiles planted;
    QVERIFY(planted.plant({download + QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/host.txt"),
                           download + QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/notes/keep.txt"),
                           download + QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/host.svg"),
                           download + QStringLiteral("/host.svg")}));

    LogCapture log(LogCapture::AllThreads);
    TalIconLibHandle handle = start(folder);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("TalCServerIconDB::deleteUpdatIconDb")), 10000);
    char buffer[4096];
    // Asked after the update has finished, so that drawing has also had its chance to touch the
    // planted files.
    m_getImagePath(handle, "AB-12", 40, 40, buffer);
    m_uninitial(handle);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), m_newDb);
    // The library's staged files must be gone, while the folder itself stays because host files
    // are in it.
    QVERIFY(QDir(download + QLatin1Char('/') + FixtureNames::staging())
                    .entryList({FixtureNames::stagedFilesFilter()})
                    .isEmpty());
    QCOMPARE(planted.damaged(), QStringList());
}

// One row holds up the feed, the other the database transfer. The awaited request tells when the
// worker has reached that point.
void QtHostUpdateTest::teardownIsBounded_data()
{
    QTest::addColumn<int>("feedDelayMs");
    QTest::addColumn<QByteArray>("awaitedRequest");
    // The delay is ten times the 2000 ms allowed, so a teardown that waited for the feed would
    // fail clearly.
    QTest::newRow("feed answers late") << 20000 << QByteArray("/SoftwareReleaseS.xml");
    QTest::newRow("download stalls") << 0 << QByteArray("/db/deviceicon_dl.db");
}

void QtHostUpdateTest::teardownIsBounded()
{
    QFETCH(int, feedDelayMs);
    QFETCH(QByteArray, awaitedRequest);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    TestUpdateHost::Answer stalled = TestUpdateHost::Answer::bytes(m_newDb);
    stalled.stallAfterBytes = 2048;
    offer(stalled, feedDelayMs);

    TalIconLibHandle handle = start(folder);
    // Without this wait, teardown could be timed before the worker has a request to abandon.
    QTRY_VERIFY_WITH_TIMEOUT(servedCount(awaitedRequest) == 1, 10000);
    QElapsedTimer timer;
    timer.start();
    m_uninitial(handle);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QStringLiteral("teardown took %1 ms").arg(timer.elapsed())));
    // The part that did arrive must not be installed as a database.
    QVERIFY(!QFile::exists(folder.downloadedDbPath()));
}

// Sixteen threads request pictures through one handle during a slow transfer. Results are
// collected first and checked on the test thread.
void QtHostUpdateTest::requestThreadsWhileTheWorkerDownloads()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    TestUpdateHost::Answer trickle = TestUpdateHost::Answer::bytes(m_newDb);
    // At 512 bytes every 10 ms, 10 KB take about 200 ms, which keeps the transfer going while
    // requests come in.
    trickle.chunkBytes = 512;
    trickle.chunkIntervalMs = 10;
    offer(trickle);

    TalIconLibHandle handle = start(folder);
    QTRY_VERIFY_WITH_TIMEOUT(servedCount("/db/deviceicon_dl.db") == 1, 10000);
    const char *models[] = {"AB-12", "ab-12", "unknown-1", "unknown-2"};
    // Sized once and not resized later, so the pointers given to the threads stay valid. Each
    // thread fills its own list and needs no lock.
    std::vector<std::vector<QString>> answers(16);
    std::atomic<int> running{16};
    std::vector<std::thread> threads;
    for (auto &mine : answers) {
        // The pointer is captured by value because the loop variable refers to another list in the
        // next pass.
        threads.emplace_back([&, target = &mine] {
            char buffer[4096];
            for (int round = 0; round < 4; ++round) {
                for (const char *model : models) {
                    // Widths run from 24 to 27, so each round needs new files, and the threads
                    // compete for the same names within a round.
                    m_getImagePath(handle, model, 24 + round, 24, buffer);
                    target->push_back(QString::fromUtf8(buffer));
                }
            }
            --running;
        });
    }
    // Waiting this way keeps events running on the test thread; joining at once would block it.
    QTRY_VERIFY_WITH_TIMEOUT(running == 0, 60000);
    for (auto &thread : threads)
        thread.join();
    // The handle is released after the last thread that uses it has been joined.
    m_uninitial(handle);
    for (const auto &mine : answers) {
        // Four rounds of four models give 16 answers per thread.
        QCOMPARE(mine.size(), size_t(16));
        for (const QString &path : mine)
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

QTEST_GUILESS_MAIN(QtHostUpdateTest)
#include "tst_qthostupdate.moc"
