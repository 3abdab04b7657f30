// SPDX-License-Identifier: MIT
// The local wait every network operation of the library blocks in: what ends it, on Qt threads and
// on host threads, in both kinds of process.
#include "EventWait.h"
#include "HostThread.h"
#include "NetTestMain.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Bound of a wait that must end on its own; far above what any of them needs.
const int kLongDeadlineMs = 10000;

// Offers a signal without arguments and one with, since watch() has to accept both.
class Emitter : public QObject
{
    Q_OBJECT
signals:
    void done();
    void progress(int percent);
};
}

// The tests create an EventWait, connect it with watch() and block in wait(), then compare the
// outcome. The thread tests do this inside a handler of started(), where the wait itself keeps the
// thread busy.
class EventWaitTest : public QObject
{
    Q_OBJECT

private slots:
    void endsWith_data();
    void endsWith();
    void signalFromAnotherThreadIsQueuedToTheWaiter();
    void threadQuitEndsARunningWait();
    void waitAfterQuitReturnsAtOnce();
    void waitsOnAHostThread();
};

enum Scenario
{
    LaterSignal,
    LaterSignalByName,
    SignalWithArguments,
    SignalBeforeWait,
    DeadlineOnly
};

void EventWaitTest::endsWith_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("minMs");

    QTest::newRow("signal (member pointer)") << int(LaterSignal) << kLongDeadlineMs << int(EventWait::Signalled) << 40;
    QTest::newRow("signal (by name)") << int(LaterSignalByName) << kLongDeadlineMs << int(EventWait::Signalled) << 40;
    // The deadline of -1 means no limit, so the signal alone can end this wait. The minimum of 40
    // ms leaves room for the 50 ms timer to fire a little early.
    QTest::newRow("signal with arguments") << int(SignalWithArguments) << -1 << int(EventWait::Signalled) << 40;
    QTest::newRow("signal before the wait")
            << int(SignalBeforeWait) << kLongDeadlineMs << int(EventWait::Signalled) << 0;
    QTest::newRow("deadline") << int(DeadlineOnly) << 150 << int(EventWait::DeadlineReached) << 140;
    // A zero deadline is a real one that has passed already, unlike -1.
    QTest::newRow("zero deadline") << int(DeadlineOnly) << 0 << int(EventWait::DeadlineReached) << 0;
}

void EventWaitTest::endsWith()
{
    QFETCH(int, scenario);
    QFETCH(int, deadlineMs);
    QFETCH(int, expected);
    QFETCH(int, minMs);

    Emitter emitter;
    EventWait wait;
    if (scenario == LaterSignalByName)
        wait.watch(&emitter, SIGNAL(done()));
    else if (scenario == SignalWithArguments)
        wait.watch(&emitter, &Emitter::progress);
    else
        wait.watch(&emitter, &Emitter::done);

    // Emitted after watch() but before wait(): the wait has to remember it and return at once. In
    // the other cases a timer emits, and it can fire only while wait() runs the event loop.
    if (scenario == SignalBeforeWait)
        emit emitter.done();
    else if (scenario == SignalWithArguments)
        QTimer::singleShot(50, &emitter, [&emitter] { emit emitter.progress(100); });
    else if (scenario != DeadlineOnly)
        QTimer::singleShot(50, &emitter, &Emitter::done);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(int(wait.wait(deadlineMs)), expected);
    QVERIFY2(clock.elapsed() >= minMs, qPrintable(QString::number(clock.elapsed())));
    // The upper bound lies far below the long deadline, so a signal that was missed cannot pass as
    // a slow one.
    QVERIFY2(clock.elapsed() < minMs + 2000, qPrintable(QString::number(clock.elapsed())));
}

void EventWaitTest::signalFromAnotherThreadIsQueuedToTheWaiter()
{
    Emitter emitter;
    EventWait wait;
    wait.watch(&emitter, &Emitter::done);
    // The emitter belongs to the main thread but emits from this one. What counts for Qt is the
    // emitting thread, so delivery to the waiter is queued.
    std::thread other([&emitter] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        emit emitter.done();
    });
    const EventWait::Outcome outcome = wait.wait(kLongDeadlineMs);
    // Joined before the comparison: a failing QCOMPARE returns, and destroying a joinable
    // std::thread terminates the process.
    other.join();
    QCOMPARE(outcome, EventWait::Signalled);
}

void EventWaitTest::threadQuitEndsARunningWait()
{
    QThread thread;
    std::atomic<int> outcome{-1};
    std::atomic<bool> waiting{false};
    connect(&thread, &QThread::started, [&] {
        EventWait wait;
        // Says that the wait is about to begin, not that its loop is running. A quit that falls in
        // between must end it as well.
        waiting = true;
        outcome = wait.wait(kLongDeadlineMs);
    });
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(waiting.load(), 5000);

    QElapsedTimer clock;
    clock.start();
    thread.quit();
    // Two seconds against a deadline of ten: the quit must have ended the wait.
    QVERIFY(thread.wait(2000));
    QCOMPARE(outcome.load(), int(EventWait::ThreadQuit));
    QVERIFY(clock.elapsed() < 2000);
}

void EventWaitTest::waitAfterQuitReturnsAtOnce()
{
    QThread thread;
    std::atomic<int> first{-1};
    std::atomic<int> second{-1};
    std::atomic<qint64> elapsedMs{-1};
    connect(&thread, &QThread::started, [&] {
        // The handler of started() runs before the thread enters its own event loop, so this quit
        // comes before there is a loop to leave.
        QThread::currentThread()->quit();
        QElapsedTimer clock;
        clock.start();
        EventWait wait;
        first = wait.wait(kLongDeadlineMs);
        EventWait again;
        // Without a deadline, this wait would hang if the quit had been used up by the first one.
        second = again.wait(-1);
        elapsedMs = clock.elapsed();
    });
    thread.start();
    QVERIFY(thread.wait(5000));
    QCOMPARE(first.load(), int(EventWait::ThreadQuit));
    QCOMPARE(second.load(), int(EventWait::ThreadQuit));
    QVERIFY2(elapsedMs.load() < 500, qPrintable(QString::number(elapsedMs.load())));
}

void EventWaitTest::waitsOnAHostThread()
{
    std::atomic<int> byTimer{-1};
    std::atomic<int> byDeadline{-1};
    const bool joined = HostThread::run([&] {
        // Constructing the wait gives this thread an event dispatcher, so its timer can run.
        EventWait timerWait;
        // Created on the host thread, because a QTimer has to be started on the thread it belongs
        // to.
        QTimer timer;
        timer.setSingleShot(true);
        timerWait.watch(&timer, &QTimer::timeout);
        timer.start(30);
        byTimer = timerWait.wait(kLongDeadlineMs);

        EventWait deadlineWait;
        byDeadline = deadlineWait.wait(50);
    });
    // Checked before the results are read, as they count only once the thread has ended.
    QVERIFY(joined);
    QCOMPARE(byTimer.load(), int(EventWait::Signalled));
    QCOMPARE(byDeadline.load(), int(EventWait::DeadlineReached));
}

ICONLIB_NET_TEST_MAIN(EventWaitTest)
#include "tst_eventwait.moc"
