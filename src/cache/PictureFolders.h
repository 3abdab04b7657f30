// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The per-user icon cache folder and the picture folders in it that the instances of this process
// use. While any instance uses a folder, the process claims it (PictureFolderClaim), so that no host
// process removes it and a path a host was given keeps its file; of the folders no living process
// claims, the most recently used one stays too (the next start in the style or database of the one
// before), and the others are removed whenever an instance starts using a folder. Requests never read
// this state.
class PictureFolders
{
public:
    // The cache folder inside the per-user data folder, in the platform's separators, no trailing one.
    static QString cacheFolder();
    // Makes cacheFolder/name (warning when it cannot), marks it used now and counts one more user.
    // The first user in the process claims the folder and, when no other process claims it, removes
    // the temporary files unfinished writes left there; then the stale folders beside it go.
    static void acquire(const QString &cacheFolder, const QString &name);
    // Counts one user less; the last one marks the folder used now and gives up the claim. The folder
    // stays until a later sweep finds it stale.
    static void release(const QString &cacheFolder, const QString &name);
    // Makes a picture folder that went missing (removed from outside) again and claims it once
    // more when this process uses it; only a folder of the library's naming is made. False when it
    // cannot be made.
    static bool remake(const QString &folder);
};
