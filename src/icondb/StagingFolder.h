// SPDX-License-Identifier: MIT
#pragma once

#include <QSet>
#include <QString>

// The folder inside the host's download folder where the update's download lands before it is
// installed. The folder and its name are shared with the host, so the library removes only what it
// put there itself: the staged download and SQLite's files beside it, unless a file of that name was
// already there when the folder was prepared, and the folder only when it made it and it is empty.
class StagingFolder
{
public:
    // path: the folder, with a trailing separator.
    explicit StagingFolder(const QString &path = QString());

    QString path() const { return m_path; }
    // Makes the folder unless it exists and remembers which files it held; false for a path that is
    // not absolute or a folder that does not exist and cannot be made (then nothing was made).
    bool prepare();
    bool isPrepared() const { return m_prepared; }
    // Removes stagedFile (a path inside the folder) and its SQLite journal, WAL and shared-memory
    // files that were not there at prepare(); then the folder, if prepare() made it and it is empty.
    void clear(const QString &stagedFile);

private:
    QString m_path;
    bool m_prepared = false;
    bool m_made = false;
    QSet<QString> m_before;
};
