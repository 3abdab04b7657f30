#pragma once

// Keeps a Qt application object alive for as long as the library is in use.
//
// Qt delivers no event (timer, socket notification, queued call) to a thread when the process has
// no application object: every network wait of the library would block for ever. A host that is a
// plain C program has none, so the library makes one itself. It must outlive every wait: an
// application object created and destroyed on a thread takes that thread's event dispatcher with it,
// and the thread's own event loop spins at a full core afterwards. Hence one object for the life of
// the library instance instead of one per wait.
//
// acquire() and release() are reference-counted and may be called from any thread. The first
// acquire() creates a QCoreApplication on the calling thread only when the process has none; the
// release() that balances the last acquire() destroys it, and only when acquire() made it. An
// application object owned by the host is never created, replaced or destroyed here.
class LibraryApplication
{
public:
    static void acquire();
    static void release();

    // True while an application object made by acquire() exists.
    static bool ownsApplication();

    LibraryApplication() = delete;
};
