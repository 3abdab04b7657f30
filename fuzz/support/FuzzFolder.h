// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTemporaryDir>

// The private folders of one fuzzing process, made before anything of Qt reads its environment:
// HOME and the XDG folders point into a temporary root, so that no target touches the real home
// folder, and every file a target writes lies under that root (removed when the process ends).
//   root/app/        an application folder: Qt's SQLite driver under sqldrivers/, copied from the build
//   root/download/   the download folder
//   root/home/       HOME; its .local/share is XDG_DATA_HOME, which holds the icon cache
//   root/no-feed/    never made: the release feed address names a file in it
class FuzzFolder
{
public:
    // The process's folder, made on the first call; aborts when it cannot be made.
    static FuzzFolder &instance();

    // The application folder with a trailing separator, as hosts pass it.
    QString appDir() const;
    QString downloadDir() const;
    // The icon cache folder the library uses in this process; aborts when it lies outside the root.
    QString cacheDir() const;
    // A file:// release feed address that names no file: the update check fails at once, offline.
    QString unreachableFeed() const;
    // The sample database of the build (version 1).
    static QString sampleDb();

    // Writes bytes to path; aborts when that fails.
    static void writeFile(const QString &path, const char *data, size_t size);
    // Aborts unless answer is a path in the cache folder (a file name of the library's own there).
    void checkAnswer(const char *answer, size_t capacity) const;

private:
    FuzzFolder();

    QTemporaryDir m_root;
};
