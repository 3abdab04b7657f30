// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The per-user icon cache folder and the picture folders in it that the instances of this process
// use. A folder an instance used stays while the instance lives, so a path a host was given keeps its
// file; of the folders no instance of the process uses, the most recently used one stays too (another
// host process, or the next start in the style or database of the one before), and the others are
// removed as soon as an instance starts using a folder. Requests never read this state.
class PictureFolders
{
public:
    // The cache folder inside the per-user data folder, in the platform's separators, no trailing one.
    static QString cacheFolder();
    // Makes cacheFolder/name (warning when it cannot), marks it used now, counts one more user and
    // removes the stale folders beside it.
    static void acquire(const QString &cacheFolder, const QString &name);
    // Counts one user less; the folder stays until a later acquire() finds it stale.
    static void release(const QString &cacheFolder, const QString &name);
};
