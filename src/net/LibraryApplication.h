// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// The library's own thread, and for a host without Qt the application object that lives on it, for
// as long as the library is in use.
//
// Qt delivers no event (timer, socket notification, queued call) to a thread when the process has
// no application object: every network wait of the library would block for ever. A host that is a
// plain C program has none, so the library makes one itself. An application object must be made and
// destroyed on one thread, and that thread must outlive it; a host thread may end at any time, and
// the host may tear down on another thread than it started on. So the library keeps a thread of its
// own: it makes the application object (only when the process has none), runs an event loop, and
// destroys the object when the last user releases it. Library instances live on that thread too,
// so that their queued slots are delivered and they are destroyed where they belong, whichever host
// threads create and destroy them.
//
// acquire() and release() are reference-counted and may be called from any thread but the library
// thread. The first acquire() starts the thread's service (the thread itself is made once per
// process); the release() that balances the last acquire() returns once the thread has left its
// event loop and destroyed the application object it made, and leaves the thread asleep. An
// application object owned by the host is never created, replaced or destroyed here.
class LibraryApplication
{
public:
    static void acquire();
    static void release();

    // True while an application object made by acquire() exists.
    static bool ownsApplication();

    // Runs task on the library thread, between two events of its outermost loop (never inside a
    // slot of an object that lives there), and returns when it has run. Only between acquire() and
    // release(); called on the library thread itself, it runs the task at once. What the task
    // throws is thrown here, on the calling thread; the library thread goes on serving.
    static void run(const std::function<void()> &task);

    LibraryApplication() = delete;
};
