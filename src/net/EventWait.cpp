#include "EventWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

EventWait::EventWait(QObject *parent)
    : QObject(parent)
{
    // On a thread Qt did not start, this creates the thread's event dispatcher.
    if (QCoreApplication::instance() != nullptr)
        m_loop = std::make_unique<QEventLoop>();
}

EventWait::~EventWait() = default;

void EventWait::watch(const QObject *sender, const char *signal)
{
    connect(sender, signal, this, SLOT(onSignalled()));
}

EventWait::Outcome EventWait::wait(int deadlineMs)
{
    if (m_signalled)
        return Signalled;
    if (m_cancelRequested.load())
        return Cancelled;
    // Without an application object Qt drops every event, so the loop would never end.
    if (!m_loop || QCoreApplication::instance() == nullptr || QAbstractEventDispatcher::instance() == nullptr)
        return NoEventLoop;

    QTimer deadline;
    if (deadlineMs != -1) {
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, &EventWait::onDeadline);
        deadline.start(qMax(0, deadlineMs));
    }
    m_running = true;
    // A cancel() that came after the test above posted its call before the loop runs, so it is
    // delivered inside the loop.
    m_loop->exec();
    m_running = false;
    return outcomeAfterLoop();
}

EventWait::Outcome EventWait::outcomeAfterLoop() const
{
    if (m_signalled)
        return Signalled;
    if (m_deadlinePassed)
        return DeadlineReached;
    if (m_cancelRequested.load())
        return Cancelled;
    return ThreadQuit;
}

void EventWait::cancel()
{
    m_cancelRequested.store(true);
    QMetaObject::invokeMethod(this, "onCancelRequested", Qt::QueuedConnection);
}

void EventWait::onSignalled()
{
    m_signalled = true;
    if (m_running)
        m_loop->quit();
}

void EventWait::onCancelRequested()
{
    if (m_running)
        m_loop->quit();
}

void EventWait::onDeadline()
{
    m_deadlinePassed = true;
    if (m_running)
        m_loop->quit();
}
