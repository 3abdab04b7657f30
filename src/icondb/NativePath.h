// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QString>

// Joins a folder and a file name with the platform's separator ("\" on Windows, "/" elsewhere),
// by plain concatenation: a separator at the end of the folder is kept.
inline QString nativePathJoin(const QString &folder, const QString &name)
{
    return folder + QDir::separator() + name;
}

// Joins a folder as a host gave it and a name with one separator: none is added after a folder that
// ends in "/" or "\\" (hosts pass folders with a trailing separator), else the platform's.
inline QString folderFilePath(const QString &folder, const QString &name)
{
    const bool ends = folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'));
    return ends ? folder + name : folder + QDir::separator() + name;
}

// True for a path that names one folder whatever the current folder and drive: absolute, and on
// Windows with a drive letter or as a network path ("\dir" alone is on the current drive). A
// leading colon names Qt's resources, which Qt counts as absolute but which are no folder on disk.
inline bool isFullyQualifiedPath(const QString &path)
{
    if (path.startsWith(QLatin1Char(':')) || !QDir::isAbsolutePath(path))
        return false;
#ifdef Q_OS_WIN
    const auto separator = [&](int i) { return path.at(i) == QLatin1Char('/') || path.at(i) == QLatin1Char('\\'); };
    const bool drive = path.size() >= 3 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':') && separator(2);
    const bool network = path.size() >= 2 && separator(0) && separator(1);
    return drive || network;
#else
    return true;
#endif
}
