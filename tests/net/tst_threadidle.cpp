// SPDX-License-Identifier: MIT
// After each kind of network wait, the QThread that ran it idles in its own event loop without
// using CPU and quits and joins promptly when told, in both kinds of process.
#include "CheckUpdateWorker.h"
#include "DownloadManager.h"
#include "EventWait.h"
#include "HttpRequestOptions.h"
#include "NetTestMain.h"
#include "ProcessCpuTime.h"
#include "TestUpdateHost.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
enum Work
{
    AnsweredRequest,
    TimedOutRequest,
    FinishedDownload,
    DeadlineOnly
};

// A thread spinning in its event loop uses about the whole period; an idle process a few ms.
const double kIdleCpuLimitMs = 100.0;
const int kIdlePeriodMs = 1000;

// Runs one wait of the given kind on the calling thread; true when it ended as that kind should.
bool runWork(int work, const TestUpdateHost &host, const QString &folder)
{
    switch (work) {
    case AnsweredRequest:
    case TimedOutRequest: {
        HttpRequestOptions options(host.url(work == AnsweredRequest ? QStringLiteral("/ok") : QStringLiteral("/late")));
        options.setTimeout(work == AnsweredRequest ? 10000 : 200);
        CheckUpdateWorker worker(nullptr);
        const int result = worker.sendRequest(options);
        return result == (work == AnsweredRequest ? 0 : int(QNetworkReply::TimeoutError));
    }
    case FinishedDownload: {
        EventWait wait;
        DownloadManager manager(nullptr, host.url(QStringLiteral("/file.db")), folder);
        wait.watch(&manager, &DownloadManager::finished);
        return manager.startDownload() && wait.wait(10000) == EventWait::Signalled
                && QFile::exists(folder + QStringLiteral("/file.db"));
    }
    default: {
        EventWait wait;
        return wait.wait(50) == EventWait::DeadlineReached;
    }
    }
}
}

class ThreadIdleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void idlesAndQuitsAfterTheWait_data();
    void idlesAndQuitsAfterTheWait();

private:
    TestUpdateHost m_host;
};

void ThreadIdleTest::initTestCase()
{
    QVERIFY(m_host.start());
    m_host.setRoute(QStringLiteral("/ok"), TestUpdateHost::Answer::bytes("fine"));
    m_host.setRoute(QStringLiteral("/file.db"), TestUpdateHost::Answer::bytes(QByteArray(30000, 'x')));
    TestUpdateHost::Answer late = TestUpdateHost::Answer::bytes("late");
    late.delayMs = 2000;
    m_host.setRoute(QStringLiteral("/late"), late);
}

void ThreadIdleTest::idlesAndQuitsAfterTheWait_data()
{
    QTest::addColumn<int>("work");
    QTest::newRow("answered request") << int(AnsweredRequest);
    QTest::newRow("timed-out request") << int(TimedOutRequest);
    QTest::newRow("finished download") << int(FinishedDownload);
    QTest::newRow("deadline") << int(DeadlineOnly);
}

void ThreadIdleTest::idlesAndQuitsAfterTheWait()
{
    QFETCH(int, work);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QThread thread;
    const auto stopThread = qScopeGuard([&thread] {
        thread.quit();
        thread.wait();
    });
    std::atomic<int> done{0};
    const QString path = folder.path();
    connect(&thread, &QThread::started, [&] { done = runWork(work, m_host, path) ? 1 : 2; });
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(done.load() != 0, 15000);
    QCOMPARE(done.load(), 1);

    // The worker thread is now in its own event loop; nothing else in the process has work to do.
    const double usedMs = ProcessCpuTime::usedMsWhileSleeping(kIdlePeriodMs);
    qInfo("process CPU over %d ms of idling: %.1f ms", kIdlePeriodMs, usedMs);
    QVERIFY2(usedMs < kIdleCpuLimitMs, qPrintable(QString::number(usedMs)));
    QVERIFY(thread.isRunning());

    QElapsedTimer clock;
    clock.start();
    thread.quit();
    QVERIFY(thread.wait(1000));
    QVERIFY(clock.elapsed() < 1000);
}

ICONLIB_NET_TEST_MAIN(ThreadIdleTest)
#include "tst_threadidle.moc"
