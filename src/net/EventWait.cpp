// SPDX-License-Identifier: MIT
#include "EventWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

EventWait::EventWait(QObject *parent) : QObject(parent)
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
    m_loop->exec();
    m_running = false;
    return outcomeAfterLoop();
}

EventWait::Outcome EventWait::outcomeAfterLoop() const
{
    if (m_signalled)
        return Signalled;
    return m_deadlinePassed ? DeadlineReached : ThreadQuit;
}

void EventWait::onSignalled()
{
    m_signalled = true;
    if (m_running)
        m_loop->quit();
}

void EventWait::onDeadline()
{
    m_deadlinePassed = true;
    if (m_running)
        m_loop->quit();
}
