// SPDX-License-Identifier: MIT
#include "ProcessState.h"

#include <QDir>
#include <QMutex>

#include <atomic>
#include <memory>
#include <vector>

QString g_iconDir = QLatin1String("");
std::mutex g_iconMutex;

namespace {
std::atomic<bool> g_iconDirSet{false};
QMutex g_iconDirMutex;
const std::string g_noPrefix;
std::atomic<const std::string *> g_prefix{&g_noPrefix};
// Every prefix ever published, under g_iconDirMutex: a request may still read an older one.
std::vector<std::unique_ptr<const std::string>> g_prefixes;

void publish()
{
    g_iconDirSet.store(!g_iconDir.isEmpty(), std::memory_order_release);
    if (g_iconDir.isEmpty())
        return;
    g_prefixes.push_back(std::make_unique<const std::string>((g_iconDir + QDir::separator()).toStdString()));
    g_prefix.store(g_prefixes.back().get(), std::memory_order_release);
}
}

void setIconDir(const QString &folder)
{
    QMutexLocker locker(&g_iconDirMutex);
    // Usually the folder is already set: leaving it untouched lets a new instance start while
    // requests of another one read it.
    if (g_iconDir == folder)
        return;
    g_iconDir = folder;
    publish();
}

void ensureIconDir(QString (*fallback)())
{
    if (g_iconDirSet.load(std::memory_order_acquire))
        return;
    QMutexLocker locker(&g_iconDirMutex);
    if (!g_iconDir.isEmpty())
        return;
    g_iconDir = fallback();
    publish();
}

const std::string &iconDirPrefix()
{
    return *g_prefix.load(std::memory_order_acquire);
}
