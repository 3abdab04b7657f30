#include "LibraryApplication.h"

#include <QCoreApplication>

#include <mutex>

namespace {
std::mutex g_applicationMutex;
int g_applicationUsers = 0;
// QCoreApplication keeps a reference to its argument count for its whole life.
int g_applicationArgc = 0;
QCoreApplication *g_libraryApplication = nullptr;
}

void LibraryApplication::acquire()
{
    const std::lock_guard<std::mutex> lock(g_applicationMutex);
    ++g_applicationUsers;
    if (g_libraryApplication == nullptr && QCoreApplication::instance() == nullptr) {
        g_applicationArgc = 0;
        g_libraryApplication = new QCoreApplication(g_applicationArgc, nullptr);
    }
}

void LibraryApplication::release()
{
    const std::lock_guard<std::mutex> lock(g_applicationMutex);
    if (g_applicationUsers == 0)
        return;
    if (--g_applicationUsers == 0) {
        delete g_libraryApplication;
        g_libraryApplication = nullptr;
    }
}

bool LibraryApplication::ownsApplication()
{
    const std::lock_guard<std::mutex> lock(g_applicationMutex);
    return g_libraryApplication != nullptr;
}
