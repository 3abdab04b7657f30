// SPDX-License-Identifier: MIT
#include "StagingFolder.h"

#include "NativePath.h"
#include "ProcessClaim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
// What SQLite may write beside a database it opens, even read-only (a WAL database).
const char *const kSqliteCompanions[] = {"", "-journal", "-wal", "-shm"};
const QLatin1String kLockSuffix(".lock");
const int kClaimAttempts = 16;

const QRegularExpression &libraryPattern()
{
    static const QRegularExpression pattern(
            QStringLiteral("^(iconlib-[0-9a-f]{8})(\\.db(-journal|-wal|-shm)?|\\.lock)$"));
    return pattern;
}

void removeStagedFiles(const QString &stem)
{
    for (const char *companion : kSqliteCompanions)
        QFile::remove(stem + QStringLiteral(".db") + QLatin1String(companion));
}
}

StagingFolder::StagingFolder(const QString &path) : m_path(path) { }

StagingFolder::~StagingFolder() = default;
StagingFolder::StagingFolder(StagingFolder &&other) noexcept = default;
StagingFolder &StagingFolder::operator=(StagingFolder &&other) noexcept = default;

bool StagingFolder::isLibraryName(const QString &fileName)
{
    return libraryPattern().match(fileName).hasMatch();
}

bool StagingFolder::prepare()
{
    // An empty or relative path would name the current folder or one under it.
    if (!isFullyQualifiedPath(m_path))
        return false;
    if (!QDir(m_path).exists())
        m_made = QDir().mkdir(m_path);
    if (!QDir(m_path).exists())
        return false;
    removeLeftovers();
    if (claimName())
        return true;
    clear();
    return false;
}

void StagingFolder::removeLeftovers() const
{
    const QDir folder(m_path);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = libraryPattern().match(name);
        if (!match.hasMatch())
            continue;
        const QString stem = folder.filePath(match.captured(1));
        // Held by a running instance: its download, not a leftover.
        if (!ProcessClaim::isClaimed(stem + kLockSuffix))
            removeStagedFiles(stem);
    }
}

// The lock file is created exclusively, so a name is this instance's once its lock is taken; a
// staged file already there without a lock (made by someone else) makes it try another name.
bool StagingFolder::claimName()
{
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        const QString stem = QDir(m_path).filePath(
                QStringLiteral("iconlib-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        auto lock = std::make_unique<ProcessClaim>(stem + kLockSuffix);
        if (!lock->tryClaim())
            continue;
        const QString staged = stem + QStringLiteral(".db");
        if (QFileInfo::exists(staged) || QFileInfo(staged).isSymLink())
            continue;
        m_lock = std::move(lock);
        m_stagedFile = staged;
        return true;
    }
    return false;
}

void StagingFolder::discardStagedFile()
{
    if (m_lock)
        removeStagedFiles(m_stagedFile.left(m_stagedFile.size() - 3));
}

void StagingFolder::clear()
{
    if (m_lock) {
        discardStagedFile();
        m_lock.reset();
        m_stagedFile.clear();
    }
    // rmdir removes only an empty folder: whatever the host put into it meanwhile stays.
    if (m_made && QDir().rmdir(m_path))
        m_made = false;
}
