// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <mutex>

#include <string>

// The icon cache folder, shared by all instances and host threads.
extern QString g_iconDir;
// Serialises the database work of every render call of GetImagePath across the whole process. A
// standard mutex, whose ordering ThreadSanitizer sees (Qt's own code is not instrumented).
extern std::mutex g_iconMutex;

// Sets g_iconDir; called by InitialIconLibDll. A change of the folder (the per-user data location
// moved) must not meet a running request; setting the same folder again writes nothing.
void setIconDir(const QString &folder);
// Fills g_iconDir with fallback() when no instance has set it yet. Race-free for concurrent
// requests, and costs one atomic load once the folder is known.
void ensureIconDir(QString (*fallback)());
// g_iconDir followed by the platform's separator, as UTF-8; empty while g_iconDir is. The string
// stays valid for the library's life, so the cache hit path reads it without a lock or a count.
const std::string &iconDirPrefix();
