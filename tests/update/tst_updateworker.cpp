// SPDX-License-Identifier: MIT
#include "FeedText.h"
#include "FixtureNames.h"
#include "LogCapture.h"
#include "NetTestMain.h"
#include "ProcessCpuTime.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"
#include "WorkerThreadRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {
// These texts are matched against the captured log and must stay identical to what the worker and
// the download manager write.
const QString kProcessLine = QStringLiteral("UpdateIconDb::process");
const QString kDownloadLine = QStringLiteral("UpdateIconDb::downloadOnlineDb");
const QString kFinishedLine = QStringLiteral("UpdateIconDb::downloadFinished");
const QString kStartLine = QStringLiteral("DownloadManager::startDownload");
// An upper limit for waits that end as soon as their condition holds, so a large value costs time
// only when a test fails.
const int kWaitMs = 10000;
// A thread spinning at a full core would use the whole window.
const int kIdleWindowMs = 1000;
// A tenth of the idle window: 100 ms of CPU in 1000 ms. That leaves room for measuring noise and
// is still far below a spinning thread.
const int kIdleCpuLimitMs = 100;
// Bounds operations that must return without waiting for the network. It has to stay well below
// the stalls used here, which have no end of their own.
const int kPromptMs = 1000;

}

// The worker on its own thread, wired as the library instance wires it, against the local test update
// host. Runs in both kinds of process: with a host-owned application object and with only the library's.
class UpdateWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row as well, so each row starts with a
    // host without routes and an empty staging folder.
    void init();
    void cleanup();

    void feedWithoutDownloadAddressLeavesWorkerIdle();
    void threadIdlesAfterProcess_data();
    void threadIdlesAfterProcess();
    void feedWithDownloadAddressDownloads_data();
    void feedWithDownloadAddressDownloads();
    void failedFeedRequestLogsOnlyItsError_data();
    void failedFeedRequestLogsOnlyItsError();
    void downloadThatCannotStartIsNotWaitedFor_data();
    void downloadThatCannotStartIsNotWaitedFor();
    void concurrentDownloadCallsOnlyLog();
    void quittingTheThreadMidTransferReturnsPromptly();
    void boundedDownloadOnHostThreadEndsAtItsLimit();
    void oversizedBodiesAreAbortedAtTheirBound_data();
    void oversizedBodiesAreAbortedAtTheirBound();

private:
    // Serves a feed whose download stalls after its first kilobyte; returns once the worker waits for it.
    bool startStalledDownload(WorkerThreadRun &run);

    // Tests may replace this host, as the https row does. Routes and addresses taken from the old
    // host must then be set up again.
    std::unique_ptr<TestUpdateHost> m_host;
    std::unique_ptr<QTemporaryDir> m_downloadDir;
    // A path only; the folder it names is removed together with m_downloadDir.
    QString m_stagingDir;
};

void UpdateWorkerTest::init()
{
    m_downloadDir.reset(new QTemporaryDir);
    QVERIFY(m_downloadDir->isValid());
    // Shaped like the library's staging folder: downloadDir/tmp/ with its separator at the end.
    QVERIFY(QDir(m_downloadDir->path()).mkdir(FixtureNames::staging()));
    // The tests append file names directly to this path, so the closing slash is needed.
    m_stagingDir = m_downloadDir->path() + QLatin1Char('/') + FixtureNames::staging() + QLatin1Char('/');
    m_host.reset(new TestUpdateHost);
    QVERIFY(m_host->start());
}

void UpdateWorkerTest::cleanup()
{
    // Each WorkerThreadRun is local to its test and already gone here, so no worker still uses the
    // host or the folder.
    m_host.reset();
    m_downloadDir.reset();
}

void UpdateWorkerTest::feedWithoutDownloadAddressLeavesWorkerIdle()
{
    // A null address makes feedText() leave out the download element, which is why no address line
    // is expected below.
    m_host->setRoute(QStringLiteral("/feed.xml"), TestUpdateHost::Answer::bytes(feedText(7, 3, QString())));
    // The capture must exist before run.start(), otherwise the first line of process() could be
    // missed.
    LogCapture log(LogCapture::AllThreads);
    WorkerThreadRun run(m_stagingDir, m_host->url(QStringLiteral("/feed.xml")));
    run.start();
    // This macro processes events on the test thread while it waits, in contrast to
    // waitWithoutEvents() in the next test.
    QTRY_VERIFY_WITH_TIMEOUT(run.processReturned(), kWaitMs);

    QCOMPARE(int(run.worker().downloadState()), int(DownloadState::Idle));
    int version = 0;
    int styleVersion = 0;
    run.worker().getOnlineDbVersion(&version, &styleVersion);
    QCOMPARE(version, 7);
    QCOMPARE(styleVersion, 3);
    // Without an address the log ends after the two numbers: there is no decision and no download
    // line, although version 7 is newer.
    QCOMPARE(log.lines(),
             QStringList({kProcessLine, QStringLiteral("UpdateIconDb::parseOnlineDbInfo onlineDbVersion: 7"),
                          QStringLiteral("UpdateIconDb::parseOnlineDbInfo onlineDbStyleVersion: 3")}));
    QVERIFY(!run.worker().isDownloadWaiting());
    QVERIFY(QDir(m_stagingDir).isEmpty());
    QVERIFY(!log.lines().contains(kStartLine));
}

void UpdateWorkerTest::threadIdlesAfterProcess_data()
{
    QTest::addColumn<QString>("feedPath");
    QTest::addColumn<int>("state");
    QTest::newRow("feed without download address") << "/plain.xml" << int(DownloadState::Idle);
    QTest::newRow("download finished") << "/download.xml" << int(DownloadState::Finished);
    // No route is set for this path, so the host has nothing to serve and the worker must end up
    // as idle as after a plain feed.
    QTest::newRow("feed not found") << "/missing.xml" << int(DownloadState::Idle);
}

// This thread processes no events here, as a host thread of a plain C program: the worker thread
// must idle by itself and still quit at once when told.
void UpdateWorkerTest::threadIdlesAfterProcess()
{
    QFETCH(QString, feedPath);
    QFETCH(int, state);
    const QString databaseUrl = m_host->url(QStringLiteral("/db/") + FixtureNames::downloadedDb());
    m_host->setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(),
                     TestUpdateHost::Answer::bytes(TestFiles::patternBytes(4096)));
    m_host->setRoute(QStringLiteral("/plain.xml"), TestUpdateHost::Answer::bytes(feedText(7, 3, QString())));
    m_host->setRoute(QStringLiteral("/download.xml"), TestUpdateHost::Answer::bytes(feedText(7, 3, databaseUrl)));

    WorkerThreadRun run(m_stagingDir, m_host->url(feedPath));
    run.start();
    // A QTRY macro would process events here and deliver the queued quit that follows a finished
    // download. The thread would then end, and the check that it is still running would fail for
    // that row.
    QVERIFY(waitWithoutEvents([&] { return run.processReturned(); }, kWaitMs));
    QCOMPARE(int(run.worker().downloadState()), state);
    QVERIFY(run.thread().isRunning());

    // The measurement starts after process() has returned, so it covers the thread's waiting and
    // not the request or the download.
    const double idleCpuMs = ProcessCpuTime::usedMsWhileSleeping(kIdleWindowMs);
    QVERIFY2(idleCpuMs < kIdleCpuLimitMs, qPrintable(QStringLiteral("CPU while idle: %1 ms").arg(idleCpuMs)));
    qInfo("CPU while the worker thread idled for %d ms: %.1f ms", kIdleWindowMs, idleCpuMs);
    // A negative result means that the thread had not ended within the limit.
    const qint64 quitMs = run.quitAndWait(kPromptMs);
    QVERIFY2(quitMs >= 0, "the idle worker thread did not quit within a second");
    qInfo("The idle worker thread ended %lld ms after quit()", quitMs);
}

void UpdateWorkerTest::feedWithDownloadAddressDownloads_data()
{
    // The enum value is passed as an int and turned back into Security in the test.
    QTest::addColumn<int>("security");
    QTest::newRow("http") << int(TestUpdateHost::Plain);
    QTest::newRow("https") << int(TestUpdateHost::TrustedTls);
}

void UpdateWorkerTest::feedWithDownloadAddressDownloads()
{
    QFETCH(int, security);
    // Replaces the plain host made by init(). Both the feed and the database address come from
    // this host, so the https row runs both requests over TLS.
    m_host.reset(new TestUpdateHost(TestUpdateHost::Security(security)));
    QVERIFY(m_host->start());
    // 204800 bytes, compared in full with the stored file at the end.
    const QByteArray database = TestFiles::patternBytes(200 * 1024);
    const QString databaseUrl = m_host->url(QStringLiteral("/db/") + FixtureNames::downloadedDb());
    m_host->setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(), TestUpdateHost::Answer::bytes(database));
    m_host->setRoute(QStringLiteral("/SoftwareReleaseS.xml"),
                     TestUpdateHost::Answer::bytes(feedText(9, 4, databaseUrl)));

    LogCapture log(LogCapture::AllThreads);
    WorkerThreadRun run(m_stagingDir, m_host->url(QStringLiteral("/SoftwareReleaseS.xml")));
    // Reads the shared state from this thread all through the run: it only ever moves forward.
    std::atomic<bool> stopReading{false};
    std::atomic<bool> wentBack{false};
    // The states are compared as numbers, so this relies on DownloadState listing them in the
    // order they are passed through. Any drop, such as Finished back to Downloading, sets wentBack
    // for good.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        int last = int(DownloadState::Idle);
        while (!stopReading.load()) {
            int version = 0;
            int styleVersion = 0;
            run.worker().getOnlineDbVersion(&version, &styleVersion);
            const int state = int(run.worker().downloadState());
            if (state < last)
                wentBack.store(true);
            last = state;
            // Gives the worker and the host a chance to run between reads, since this loop never
            // blocks.
            QThread::yieldCurrentThread();
        }
    }));
    // A failing check returns from the test early. Declared after the run, the flags and the
    // reader, this guard runs before they are destroyed, so the thread has stopped using them and
    // is not deleted while running. On the normal path the second wait() returns at once.
    const auto stopReader = qScopeGuard([&] {
        stopReading.store(true);
        reader->wait();
    });
    // The reader starts before the worker so that it sees the state from Idle onwards.
    reader->start();
    run.start();

    // The queued quit of downloadFinishedSignal() reaches the thread object while this thread processes events.
    QTRY_VERIFY_WITH_TIMEOUT(run.thread().isFinished(), kWaitMs);
    // The reader is stopped and joined before wentBack is judged, so its last reading is included.
    stopReading.store(true);
    QVERIFY(reader->wait(kWaitMs));
    QVERIFY(!wentBack.load());

    QVERIFY(run.processReturned());
    QCOMPARE(int(run.worker().downloadState()), int(DownloadState::Finished));
    // One download must give one signal, one finished line and one start; a repeated one would
    // show in these counts.
    QCOMPARE(run.finishedSignals(), 1);
    QCOMPARE(log.count(kFinishedLine), 1);
    QCOMPARE(log.count(kDownloadLine), 1);
    QVERIFY(log.lines().contains(
            QStringLiteral("UpdateIconDb::parseOnlineDbInfo downloadUrl: \"%1\"").arg(databaseUrl)));
    QCOMPARE(run.worker().downloadUrl(), databaseUrl);
    QVERIFY(!run.worker().isDownloadWaiting());

    QFile file(m_stagingDir + FixtureNames::downloadedDb());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A byte-for-byte match shows that the transfer was complete, and that the file has its final
    // name by the time the thread ends.
    QCOMPARE(file.readAll(), database);

    const QList<TestUpdateHost::Request> requests = m_host->requests();
    // Exactly the feed and then the database, with no repeated request.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(0).target, QByteArray("/SoftwareReleaseS.xml"));
    QCOMPARE(requests.at(0).header("User-Agent"), QByteArray("Device Icon DB Update"));
    // The path is written out here, so FixtureNames::downloadedDb() has to yield this same file
    // name.
    QCOMPARE(requests.at(1).target, QByteArray("/db/deviceicon_dl.db"));
}

void UpdateWorkerTest::failedFeedRequestLogsOnlyItsError_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("error");
    // The worker's limit is shortened to 300 ms here; the late answer would come at 3000 ms.
    QTest::newRow("404") << 0 << "QNetworkReply::ContentNotFoundError";
    QTest::newRow("answer after the limit") << 3000 << "QNetworkReply::TimeoutError";
}

void UpdateWorkerTest::failedFeedRequestLogsOnlyItsError()
{
    QFETCH(int, delayMs);
    QFETCH(QString, error);
    const QByteArray feed = feedText(9, 4, m_host->url(QStringLiteral("/db/") + FixtureNames::downloadedDb()));
    // The body is a valid feed with version 9 in both rows. If the worker read the body of a 404,
    // or of an answer that came too late, the log and the stored versions would show it.
    TestUpdateHost::Answer answer = TestUpdateHost::Answer::bytes(feed, delayMs > 0 ? 200 : 404);
    answer.delayMs = delayMs;
    m_host->setRoute(QStringLiteral("/feed.xml"), answer);

    LogCapture log(LogCapture::AllThreads);
    WorkerThreadRun run(m_stagingDir, m_host->url(QStringLiteral("/feed.xml")));
    // Set before the thread starts, so the worker reads the limit without a race.
    run.worker().setFeedTimeout(300);
    QElapsedTimer timer;
    timer.start();
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.processReturned(), kWaitMs);

    // 2000 ms lies between the limit of 300 ms and the answer at 3000 ms, so passing means that
    // the limit ended the request and not the answer.
    QVERIFY2(timer.elapsed() < 2000, "the feed request outlived its limit");
    // The two spaces after the colon are part of the logged text.
    QCOMPARE(log.lines(),
             QStringList({kProcessLine, QStringLiteral("UpdateIconDb::checkUpdate networkStatus:  %1").arg(error)}));
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
    QCOMPARE(int(run.worker().downloadState()), int(DownloadState::Idle));
    // Starting from -1 tells a stored 0 from a getter that wrote nothing.
    int version = -1;
    int styleVersion = -1;
    run.worker().getOnlineDbVersion(&version, &styleVersion);
    QCOMPARE(version, 0);
    QCOMPARE(styleVersion, 0);
    // The failed request is not repeated, and no database request follows it.
    QCOMPARE(m_host->requests().size(), 1);
}

void UpdateWorkerTest::downloadThatCannotStartIsNotWaitedFor_data()
{
    QTest::addColumn<bool>("onWorkerThread");
    QTest::newRow("empty downloadURL, worker thread") << true;
    QTest::newRow("no address yet, host thread") << false;
}

// The choice here: a download that cannot start ends downloadOnlineDb() at once and downloadFinished()
// does not run for it, so the state stays as it was and no downloadFinishedSignal() is emitted.
void UpdateWorkerTest::downloadThatCannotStartIsNotWaitedFor()
{
    QFETCH(bool, onWorkerThread);
    // An empty string makes a download element without text, a null one makes no element. In the
    // first row the worker thread itself therefore tries the download; in the second the feed
    // offers nothing and the test makes the call.
    m_host->setRoute(QStringLiteral("/feed.xml"),
                     TestUpdateHost::Answer::bytes(feedText(9, 4, onWorkerThread ? QStringLiteral("") : QString())));
    LogCapture log(LogCapture::AllThreads);
    WorkerThreadRun run(m_stagingDir, m_host->url(QStringLiteral("/feed.xml")));
    QElapsedTimer timer;
    timer.start();
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.processReturned(), kWaitMs);
    // The worker has finished with the feed by now and has no address. The timer restarts so that
    // the direct call is measured alone.
    if (!onWorkerThread) {
        timer.restart();
        run.worker().downloadOnlineDb();
    }
    QVERIFY(timer.elapsed() < kPromptMs);

    // What follows the process line and the two version lines.
    const QStringList tail = log.lines().mid(3);
    // The address and decision lines come from reading the feed, so they appear only in the row
    // whose feed has a download element. The two lines added below are the same for both callers.
    const QStringList feedStart = onWorkerThread
            ? QStringList{QStringLiteral("UpdateIconDb::parseOnlineDbInfo downloadUrl: \"\""),
                          QStringLiteral("UpdateIconDb::parseOnlineDbInfo offered version 9 style 4, "
                                         "installed version 0 style 0: download")}
            : QStringList();
    QCOMPARE(tail, feedStart + QStringList({kDownloadLine, kStartLine}));
    QVERIFY(log.hasWarning(QStringLiteral("database download could not start: no address or no target folder")));
    // Reading the feed sets Downloading before the start is tried, and the failed start does not
    // take it back. The direct call does not touch the state, so it stays Idle.
    QCOMPARE(int(run.worker().downloadState()), int(onWorkerThread ? DownloadState::Downloading : DownloadState::Idle));
    QCOMPARE(run.finishedSignals(), 0);
    QVERIFY(!run.worker().isDownloadWaiting());
    // Without a finished signal nothing tells the thread to quit, so it must still be running.
    QVERIFY(run.thread().isRunning());
    QCOMPARE(m_host->requests().size(), 1);
}

bool UpdateWorkerTest::startStalledDownload(WorkerThreadRun &run)
{
    // 102400 bytes are promised and 1024 are sent, so the transfer neither completes nor fails by
    // itself.
    TestUpdateHost::Answer stalled = TestUpdateHost::Answer::bytes(TestFiles::patternBytes(100 * 1024));
    stalled.stallAfterBytes = 1024;
    // Both routes must be in place before run.start(), as the worker asks for the feed straight
    // away. The caller has to create the run with the address of /feed.xml.
    m_host->setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(), stalled);
    m_host->setRoute(QStringLiteral("/feed.xml"),
                     TestUpdateHost::Answer::bytes(
                             feedText(9, 4, m_host->url(QStringLiteral("/db/") + FixtureNames::downloadedDb()))));
    run.start();
    // Both conditions are needed: the worker can be waiting before its request reaches the host,
    // and the tests count on two recorded requests.
    return QTest::qWaitFor([&] { return run.worker().isDownloadWaiting() && m_host->requests().size() == 2; }, kWaitMs);
}

void UpdateWorkerTest::concurrentDownloadCallsOnlyLog()
{
    LogCapture log(LogCapture::AllThreads);
    WorkerThreadRun run(m_stagingDir, m_host->url(QStringLiteral("/feed.xml")));
    QVERIFY(startStalledDownload(run));

    // Callers on several threads at once, as request threads of the host would be.
    std::vector<std::unique_ptr<QThread>> callers;
    // The threads are created here and started together later, so that their calls overlap as far
    // as possible.
    for (int i = 0; i < 4; ++i)
        callers.emplace_back(QThread::create([&run] { run.worker().downloadOnlineDb(); }));
    // Declared after the callers, so on an early return the threads are joined before their
    // objects are destroyed.
    const auto joinCallers = qScopeGuard([&] {
        for (auto &caller : callers)
            caller->wait(kWaitMs);
    });
    QElapsedTimer timer;
    timer.start();
    for (auto &caller : callers)
        caller->start();
    // The test thread calls too, while the other callers may still be running.
    run.worker().downloadOnlineDb();
    for (auto &caller : callers)
        QVERIFY(caller->wait(kPromptMs));
    QVERIFY(timer.elapsed() < kPromptMs);

    // One call from the worker, four from the threads and one from this thread make 6. Only the
    // worker's own call gets as far as starting a transfer, hence the single start line.
    QCOMPARE(log.count(kDownloadLine), 6);
    QCOMPARE(log.count(kStartLine), 1);
    QCOMPARE(log.count(kFinishedLine), 0);
    // The extra calls must not disturb the running transfer: it is still waited for and no third
    // request was sent.
    QVERIFY(run.worker().isDownloadWaiting());
    QCOMPARE(int(run.worker().downloadState()), int(DownloadState::Downloading));
    QCOMPARE(m_host->requests().size(), 2);
}

void UpdateWorkerTest::quittingTheThreadMidTransferReturnsPromptly()
{
    LogCapture log(LogCapture::AllThreads);
    WorkerThreadRun run(m_stagingDir, m_host->url(QStringLiteral("/feed.xml")));
    QVERIFY(startStalledDownload(run));

    // quit() has to end the inner wait of the download as well, because process() is still inside
    // it when the call comes.
    const qint64 quitMs = run.quitAndWait(kPromptMs);
    QVERIFY2(quitMs >= 0, "the thread did not end within a second of quit()");
    qInfo("The downloading worker thread ended %lld ms after quit()", quitMs);
    QVERIFY(run.processReturned());
    // The state stays at Downloading because downloadFinished() does not run for a transfer cut
    // off by quit().
    QCOMPARE(int(run.worker().downloadState()), int(DownloadState::Downloading));
    QCOMPARE(log.count(kFinishedLine), 0);
    QCOMPARE(run.finishedSignals(), 0);
    QVERIFY(!run.worker().isDownloadWaiting());
    // The kilobyte already received must not be left under the final file name.
    QVERIFY(!QFile::exists(m_stagingDir + FixtureNames::downloadedDb()));
}

// The call the library makes from a request thread once the worker's own download has ended.
void UpdateWorkerTest::boundedDownloadOnHostThreadEndsAtItsLimit()
{
    const QString databasePath = QStringLiteral("/db/") + FixtureNames::downloadedDb();
    m_host->setRoute(QStringLiteral("/feed.xml"),
                     TestUpdateHost::Answer::bytes(feedText(9, 4, m_host->url(databasePath))));
    // The worker's own download fails with 404 and still ends in Finished: that state says the
    // attempt is over, not that a file exists.
    m_host->setRoute(databasePath, TestUpdateHost::Answer::bytes("gone", 404));
    WorkerThreadRun run(m_stagingDir, m_host->url(QStringLiteral("/feed.xml")));
    run.start();
    // The thread must have ended before the second download, so that the call below is the only
    // one in progress.
    QTRY_VERIFY_WITH_TIMEOUT(run.thread().isFinished(), kWaitMs);
    QCOMPARE(int(run.worker().downloadState()), int(DownloadState::Finished));

    TestUpdateHost::Answer stalled = TestUpdateHost::Answer::bytes(TestFiles::patternBytes(100 * 1024));
    stalled.stallAfterBytes = 1024;
    // Replaces the 404 for the second request, so the time limit is the only thing that can end
    // it.
    m_host->setRoute(databasePath, stalled);
    // Created after the first run, so the lines of the worker's own download are not in it.
    LogCapture log(LogCapture::AllThreads);
    QElapsedTimer timer;
    timer.start();
    // Runs on the test thread and blocks it until the limit of 300 ms is reached.
    run.worker().downloadOnlineDb(300);
    const qint64 elapsed = timer.elapsed();

    // The lower bound shows that the call really waited; 250 instead of 300 leaves room for a
    // timer that fires slightly early.
    QVERIFY2(elapsed >= 250 && elapsed < kPromptMs, qPrintable(QStringLiteral("returned after %1 ms").arg(elapsed)));
    QVERIFY(log.lines().contains(QStringLiteral("UpdateIconDb::downloadOnlineDb time limit reached")));
    QVERIFY(!run.worker().isDownloadWaiting());
    QVERIFY(!QFile::exists(m_stagingDir + FixtureNames::downloadedDb()));
    // Reaching the limit does not move the state back from Finished.
    QCOMPARE(int(run.worker().downloadState()), int(DownloadState::Finished));
}

void UpdateWorkerTest::oversizedBodiesAreAbortedAtTheirBound_data()
{
    QTest::addColumn<bool>("database");
    // With a length the excess is known from the header; without one it shows only while bytes are
    // being counted. Both ways must end in the same result.
    QTest::addColumn<bool>("announced");
    QTest::newRow("feed with its length") << false << true;
    QTest::newRow("feed without a length") << false << false;
    QTest::newRow("database with its length") << true << true;
    QTest::newRow("database without a length") << true << false;
}

// Each body stalls after passing its bound, so only an abort at the bound ends the exchange in time.
void UpdateWorkerTest::oversizedBodiesAreAbortedAtTheirBound()
{
    QFETCH(bool, database);
    QFETCH(bool, announced);
    // 65536 bytes for the database and 1048576 for the feed. The same numbers stand in the
    // expected warnings below, so both places must change together.
    const qint64 bound = database ? 64 * 1024 : 1024 * 1024;
    TestUpdateHost::Answer oversized = TestUpdateHost::Answer::bytes(TestFiles::patternBytes(int(bound) * 3));
    oversized.sendContentLength = announced;
    // For the feed this is 1048576 + 131072 = 1179648 bytes out of 3145728, so the bound is
    // clearly passed before the host falls silent.
    oversized.stallAfterBytes = bound + 128 * 1024;
    const QString databasePath = QStringLiteral("/db/") + FixtureNames::downloadedDb();
    m_host->setRoute(databasePath, oversized);
    // In the feed rows the oversized bytes are the feed itself, so the database route is never
    // asked for.
    m_host->setRoute(QStringLiteral("/feed.xml"),
                     database ? TestUpdateHost::Answer::bytes(feedText(9, 4, m_host->url(databasePath))) : oversized);

    LogCapture log(LogCapture::AllThreads);
    WorkerThreadRun run(m_stagingDir, m_host->url(QStringLiteral("/feed.xml")));
    // Has to be set before run.start(), for the same reason as the feed limit in the failed
    // request test.
    run.worker().setDownloadLimit(bound);
    QElapsedTimer timer;
    timer.start();
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.processReturned(), kWaitMs);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QStringLiteral("ended after %1 ms").arg(timer.elapsed())));

    const QString warning = database ? QStringLiteral("failed: the file is larger than 65536 bytes")
                                     : QStringLiteral("the answer is larger than 1048576 bytes");
    QVERIFY2(log.hasWarning(warning), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
    // A database cut off at its bound still counts as an ended download. An oversized feed is
    // never read, so no offer moves the state from Idle.
    QCOMPARE(int(run.worker().downloadState()), int(database ? DownloadState::Finished : DownloadState::Idle));
    // Finished comes without a file here, so a caller has to look at this path and not at the
    // state alone.
    QVERIFY(run.worker().downloadedFilePath().isEmpty());
    // Bytes received before the abort must not stay behind, under a temporary name either.
    QVERIFY(QDir(m_stagingDir).isEmpty());
}

ICONLIB_NET_TEST_MAIN(UpdateWorkerTest)
#include "tst_updateworker.moc"
