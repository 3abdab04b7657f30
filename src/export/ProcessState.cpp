#include "ProcessState.h"

#include <atomic>

QString g_iconDir = QLatin1String("");
QMutex g_iconMutex;

namespace {
std::atomic<bool> g_iconDirSet{false};
QMutex g_iconDirMutex;
}

void setIconDir(const QString &folder)
{
    QMutexLocker locker(&g_iconDirMutex);
    // Usually the folder is already set: leaving it untouched lets a new instance start while
    // requests of another one read it.
    if (g_iconDir == folder)
        return;
    g_iconDir = folder;
    g_iconDirSet.store(!g_iconDir.isEmpty(), std::memory_order_release);
}

void ensureIconDir(QString (*fallback)())
{
    if (g_iconDirSet.load(std::memory_order_acquire))
        return;
    QMutexLocker locker(&g_iconDirMutex);
    if (g_iconDir.isEmpty())
        g_iconDir = fallback();
    g_iconDirSet.store(!g_iconDir.isEmpty(), std::memory_order_release);
}
