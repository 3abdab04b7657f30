// SPDX-License-Identifier: MIT
#include "StagingFolder.h"

#include "NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// What SQLite may write beside a database it opens, even read-only (a WAL database).
const char *const kSqliteCompanions[] = {"", "-journal", "-wal", "-shm"};
}

StagingFolder::StagingFolder(const QString &path) : m_path(path) { }

bool StagingFolder::prepare()
{
    // An empty or relative path would name the current folder or one under it.
    if (!isFullyQualifiedPath(m_path))
        return false;
    QDir folder(m_path);
    if (folder.exists()) {
        const QStringList entries =
                folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        m_before = QSet<QString>(entries.begin(), entries.end());
        m_prepared = true;
        return true;
    }
    m_made = QDir().mkdir(m_path);
    m_prepared = m_made;
    return m_made;
}

void StagingFolder::clear(const QString &stagedFile)
{
    if (!m_prepared)
        return;
    const QString name = QFileInfo(stagedFile).fileName();
    for (const char *companion : kSqliteCompanions) {
        const QString file = name + QLatin1String(companion);
        if (!name.isEmpty() && !m_before.contains(file))
            QFile::remove(QDir(m_path).filePath(file));
    }
    // rmdir removes only an empty folder: whatever the host put into it meanwhile stays.
    if (m_made && QDir().rmdir(m_path))
        m_made = false;
}
