// SPDX-License-Identifier: MIT
#pragma once

#include "UpdateIconDbProbe.h"
#include "WaitWithoutEvents.h"

#include <QThread>

#include <atomic>

// An UpdateIconDb on a QThread of its own, wired as the library instance wires it:
// the thread's started() runs process(), downloadFinishedSignal() makes the thread quit (queued to the
// thread object's thread, so only while that thread processes events). It also notes, on the worker
// thread, when process() has returned and how often downloadFinishedSignal() was emitted.
class WorkerThreadRun
{
public:
    WorkerThreadRun(const QString &targetDir, const QString &feedUrl);
    // Quits the thread, waits for it and destroys the worker.
    ~WorkerThreadRun();
    WorkerThreadRun(const WorkerThreadRun &) = delete;
    WorkerThreadRun &operator=(const WorkerThreadRun &) = delete;

    UpdateIconDbProbe &worker() { return *m_worker; }
    QThread &thread() { return m_thread; }
    void start();

    bool processReturned() const { return m_processReturned.load(); }
    int finishedSignals() const { return m_finishedSignals.load(); }

    // Asks the thread to quit and waits at most timeoutMs for it; the milliseconds it took, or -1.
    qint64 quitAndWait(int timeoutMs);

private:
    QThread m_thread;
    UpdateIconDbProbe *m_worker;
    std::atomic<bool> m_processReturned{false};
    std::atomic<int> m_finishedSignals{0};
    std::atomic<bool> m_threadEnded{false};
};
