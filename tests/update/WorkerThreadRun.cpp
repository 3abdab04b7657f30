// SPDX-License-Identifier: MIT
#include "WorkerThreadRun.h"

#include <QElapsedTimer>

WorkerThreadRun::WorkerThreadRun(const QString &targetDir, const QString &feedUrl)
    : m_worker(new UpdateIconDbProbe(targetDir, feedUrl, 0))
{
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, SIGNAL(started()), m_worker, SLOT(process()));
    QObject::connect(m_worker, SIGNAL(downloadFinishedSignal()), &m_thread, SLOT(quit()));
    // Connected after process(), so it runs on the worker thread once process() has returned.
    QObject::connect(
            &m_thread, &QThread::started, m_worker, [this] { m_processReturned.store(true); }, Qt::DirectConnection);
    QObject::connect(
            m_worker, &UpdateIconDb::downloadFinishedSignal, m_worker, [this] { ++m_finishedSignals; },
            Qt::DirectConnection);
    // Emitted last on the worker thread: after a wait, this orders everything the thread did before the
    // waiting thread's next steps also for ThreadSanitizer, which does not see QThread::wait().
    QObject::connect(&m_thread, &QThread::finished, [this] { m_threadEnded.store(true, std::memory_order_release); });
}

WorkerThreadRun::~WorkerThreadRun()
{
    m_thread.quit();
    if (!m_thread.wait(10000))
        qFatal("WorkerThreadRun: the worker thread did not end");
    m_threadEnded.load(std::memory_order_acquire);
    delete m_worker;
}

void WorkerThreadRun::start()
{
    m_thread.start();
}

qint64 WorkerThreadRun::quitAndWait(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    m_thread.quit();
    if (!m_thread.wait(timeoutMs))
        return -1;
    m_threadEnded.load(std::memory_order_acquire);
    return timer.elapsed();
}
