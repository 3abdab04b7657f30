#pragma once

#include <QDir>
#include <QString>

// Joins a folder and a file name with the platform's separator ("\" on Windows, "/" elsewhere),
// by plain concatenation: a separator at the end of the folder is kept.
inline QString nativePathJoin(const QString &folder, const QString &name)
{
    return folder + QDir::separator() + name;
}
