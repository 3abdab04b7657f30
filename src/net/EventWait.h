// SPDX-License-Identifier: MIT
#pragma once

#include <QEventLoop>
#include <QObject>

#include <memory>
#include <type_traits>

// Blocks the calling thread in a local event loop until an awaited signal arrives, a deadline
// passes, the thread is told to quit (QThread::quit or QThread::exit on the waiting thread, or the
// application quitting when the wait runs on its thread).
//
// Use it on one thread: construct it on the thread that waits, before starting the work it waits
// for (on a host thread that Qt did not start, construction creates the thread's event dispatcher,
// which timers and sockets of that work need), connect the awaited signals with watch(), start the
// work, then call wait(). A signal that arrives between watch() and wait() is not lost: wait() then
// returns Signalled at once. An object serves one wait.
//
// Waiting needs an application object in the process (see LibraryApplication); without one Qt
// delivers no event, so wait() returns NoEventLoop at once instead of blocking for ever.
//
// A wait entered after the thread was told to quit returns ThreadQuit at once, as every event loop
// Qt starts on such a thread does.
class EventWait : public QObject
{
    Q_OBJECT

public:
    enum Outcome
    {
        Signalled,        // a watched signal arrived
        DeadlineReached,  // the deadline passed first
        ThreadQuit,       // the waiting thread was told to quit
        NoEventLoop       // no event can be delivered on this thread: nothing was waited for
    };
    Q_ENUM(Outcome)

    explicit EventWait(QObject *parent = nullptr);
    ~EventWait() override;

    // Ends the wait when the sender emits the signal, given in the string form SIGNAL(finished()).
    // The sender may live on another thread; the signal is then queued to the waiting thread.
    void watch(const QObject *sender, const char *signal);

    // The same for a pointer to a signal member, e.g. watch(manager, &DownloadManager::finished).
    template <typename Sender, typename Signal,
              std::enable_if_t<std::is_member_function_pointer<Signal>::value, int> = 0>
    void watch(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, &EventWait::onSignalled);
    }

    // Waits at most deadlineMs milliseconds; -1 means without a deadline.
    Outcome wait(int deadlineMs = -1);

private slots:
    void onSignalled();
    void onDeadline();

private:
    Outcome outcomeAfterLoop() const;

    // Made only when an application object exists; Qt refuses event loops otherwise.
    std::unique_ptr<QEventLoop> m_loop;
    // Touched only on the waiting thread.
    bool m_signalled = false;
    bool m_deadlinePassed = false;
    bool m_running = false;
};
