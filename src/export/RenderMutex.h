// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>

// Serialises the database work of every render call of GetImagePath across the whole process. A
// standard mutex, whose ordering ThreadSanitizer sees (Qt's own code is not instrumented).
extern std::mutex g_iconMutex;
