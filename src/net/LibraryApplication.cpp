// SPDX-License-Identifier: MIT
#include "LibraryApplication.h"

#include "IconLibLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#endif

namespace {

// The longest the library's thread waits for events while it serves, in milliseconds.
constexpr int kHeartbeatMs = 250;

// Keeps the module that holds this code loaded for the rest of the process, as -z nodelete does
// for the shared library on Linux: its thread sleeps in it between uses. A Windows DLL has no such
// link option; a host that unloaded it would leave the thread behind and, loading it again, make a
// second library thread, on which Qt then refused the application object as not its main thread.
void keepLoaded()
{
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&keepLoaded), &module);
#endif
}

// The library thread. Made once and kept for the life of the process (the library is never
// unloaded): an application object made again on the thread that made the first one is made on
// Qt's main thread, which a new thread would no longer be. Between begin() and end() it holds the
// application object (if the process has no other) and runs an event loop; otherwise it sleeps.
class LibraryThread
{
public:
    LibraryThread();
    LibraryThread(const LibraryThread &) = delete;
    LibraryThread &operator=(const LibraryThread &) = delete;

    // Both return once the thread has made the change; never called on the thread itself.
    void begin();
    void end();

    void run(const std::function<void()> &function);
    bool ownsApplication() const { return m_ownsApplication; }

private:
    struct Task
    {
        const std::function<void()> *function;
        bool done;
        // What the function threw; handed to the thread that asked for it.
        std::exception_ptr error;
    };

    void main();
    void serve();
    // Runs the queued tasks; false once the thread is told to end serving.
    bool runTasks();
    // Waits for and handles the next events; an event handler that throws loses its event, not the thread.
    static void processEvents(QEventLoop &loop);
    // Makes the thread's current or next wait for events return; called with m_mutex held.
    void wake();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task *> m_tasks;
    bool m_wanted = false;
    bool m_serving = false;
    // The thread's outermost loop, set before it reports serving and valid until it has stopped.
    QEventLoop *m_loop = nullptr;
    bool m_ownsApplication = false;
    // QCoreApplication keeps a reference to its argument count for its whole life.
    int m_argc = 0;
    std::thread::id m_threadId;
};

LibraryThread::LibraryThread()
{
    keepLoaded();
    std::thread thread(&LibraryThread::main, this);
    m_threadId = thread.get_id();
    thread.detach();
}

void LibraryThread::begin()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wanted = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_serving; });
}

void LibraryThread::end()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wanted = false;
    wake();
    m_changed.wait(lock, [this] { return !m_serving; });
}

void LibraryThread::main()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_wanted; });
        }
        serve();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_serving = false;
        m_changed.notify_all();
    }
}

void LibraryThread::serve()
{
    QCoreApplication *application = nullptr;
    if (QCoreApplication::instance() == nullptr)
        application = new QCoreApplication(m_argc, nullptr);
    {
        // Making the loop gives the thread its event dispatcher.
        QEventLoop loop;
        // Bounds every wait for events: should a wake-up still be lost (see wake()), queued work and
        // the end of serving are seen at the next beat instead of never.
        QTimer heartbeat;
        heartbeat.start(kHeartbeatMs);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_loop = &loop;
            m_ownsApplication = application != nullptr;
            m_serving = true;
        }
        m_changed.notify_all();
        while (runTasks())
            processEvents(loop);
    }
    delete application;
}

bool LibraryThread::runTasks()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_tasks.empty()) {
        Task *task = m_tasks.front();
        m_tasks.pop_front();
        lock.unlock();
        try {
            (*task->function)();
        } catch (...) {
            task->error = std::current_exception();
        }
        lock.lock();
        task->done = true;
        m_changed.notify_all();
    }
    return m_wanted;
}

void LibraryThread::processEvents(QEventLoop &loop)
{
    try {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    } catch (const std::exception &error) {
        qCWarning(lcIconLib).noquote() << "library thread: an event failed and was dropped:" << error.what();
    } catch (...) {
        qCWarning(lcIconLib) << "library thread: an event failed and was dropped";
    }
}

// A wake-up given from another thread can be lost: on Windows the event dispatcher posts no
// message while an earlier one is counted as pending, and clears that count only when the next wait
// begins, so a wake-up given between two waits went unseen and the thread slept on with work queued.
// A posted call is kept until the thread's next wait delivers it, and the loop's quit() then
// interrupts that wait (the loop runs by processEvents(), so there is nothing else to quit). Called
// by name, so that Qt makes and deletes the call: ThreadSanitizer does not see the lock of Qt's
// event queue that orders them.
void LibraryThread::wake()
{
    QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
}

void LibraryThread::run(const std::function<void()> &function)
{
    if (std::this_thread::get_id() == m_threadId) {
        function();
        return;
    }
    Task task{&function, false, nullptr};
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_tasks.push_back(&task);
        wake();
        m_changed.wait(lock, [&task] { return task.done; });
    }
    if (task.error)
        std::rethrow_exception(task.error);
}

std::mutex g_applicationMutex;
int g_applicationUsers = 0;
// Made by the first acquire() and never destroyed.
LibraryThread *g_libraryThread = nullptr;

}

void LibraryApplication::acquire()
{
    const std::lock_guard<std::mutex> lock(g_applicationMutex);
    if (g_libraryThread == nullptr)
        g_libraryThread = new LibraryThread;
    if (g_applicationUsers++ == 0)
        g_libraryThread->begin();
}

void LibraryApplication::release()
{
    // Held until the thread has destroyed its application object, which a new begin() must not meet.
    const std::lock_guard<std::mutex> lock(g_applicationMutex);
    if (g_applicationUsers == 0)
        return;
    if (--g_applicationUsers == 0)
        g_libraryThread->end();
}

bool LibraryApplication::ownsApplication()
{
    const std::lock_guard<std::mutex> lock(g_applicationMutex);
    return g_applicationUsers > 0 && g_libraryThread->ownsApplication();
}

void LibraryApplication::run(const std::function<void()> &task)
{
    LibraryThread *thread = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_applicationMutex);
        thread = g_libraryThread;
    }
    // The caller holds a reference, so the thread outlives the task.
    thread->run(task);
}
