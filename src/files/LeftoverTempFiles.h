// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The temporary files CheckedSaveFile writes beside their targets, and their removal once a crash
// has left them behind. QTemporaryFile and QSaveFile name them after the target: its name, a dot
// and six letters (on Linux Qt writes them unnamed where it can, and nothing stays; on Windows they
// stay for ever). Whether anyone may still be writing one is not told by its age but by a claim:
// callers remove them only where nobody else can be writing.
class LeftoverTempFiles
{
public:
    // The template of path's temporary file.
    static QString templateFor(const QString &path);
    // The name of the target whose temporary file fileName is; a null string for any other name.
    static QString targetOf(const QString &fileName);
    // Removes the regular files of folder named as temporary files of targetName (a file name, or
    // "*" and the end of one, such as "*.png"; letter case counts: the library names them itself);
    // every other file stays; an empty or relative folder removes nothing. Returns how many were
    // removed.
    static int removeAllIn(const QString &folder, const QString &targetName);
};
