// SPDX-License-Identifier: MIT
#include "OnlineDbHandOver.h"

#include "FileSha256.h"
#include "IconDbNames.h"
#include "IconDbValidator.h"
#include "IconLibLog.h"
#include "NativePath.h"
#include "OnlineDbInstaller.h"
#include "UpdateIconDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString downloadFolderProblem(const QString &downloadDir)
{
    if (downloadDir.isEmpty())
        return QStringLiteral("no download folder given");
    if (!isFullyQualifiedPath(downloadDir))
        return QStringLiteral("download folder \"%1\" is not an absolute path").arg(downloadDir);
    if (!QFileInfo(downloadDir).isDir())
        return QStringLiteral("download folder \"%1\" does not exist").arg(downloadDir);
    return QString();
}

bool isOlder(const IconDbVersions &staged, const IconDbVersions &inUse, QString *reason)
{
    if (!inUse.isNewerThan(staged))
        return false;
    *reason = QStringLiteral("%1 is older than the %2 in use").arg(staged.describe(), inUse.describe());
    return true;
}
}

OnlineDbHandOver::OnlineDbHandOver(const QString &downloadDir) : m_downloadFolder(downloadDir)
{
    const QString problem = downloadFolderProblem(downloadDir);
    if (!problem.isEmpty()) {
        qCWarning(lcIconLib).noquote() << "online update disabled:" << problem;
        return;
    }
    m_updateEnabled = true;
    m_installedPath = downloadDir + QDir::separator() + IconDbNames::kDownloadedDbFile;
    m_staging = StagingFolder(downloadDir + QDir::separator() + IconDbNames::kStagingFolder + QDir::separator());
}

bool OnlineDbHandOver::prepareStaging()
{
    if (m_staging.prepare())
        return true;
    qCWarning(lcIconLib).noquote() << "online update disabled: cannot make the staging folder" << m_staging.path();
    m_updateEnabled = false;
    return false;
}

void OnlineDbHandOver::release()
{
    if (!m_worker)
        return;
    m_stagedPath = m_worker->downloadedFilePath();
    m_stagedSha256 = m_worker->offeredSha256();
    m_worker = nullptr;
}

// The file the worker's download actually produced, whatever name the address gave it.
QString OnlineDbHandOver::stagedPath() const
{
    return m_worker ? m_worker->downloadedFilePath() : m_stagedPath;
}

QByteArray OnlineDbHandOver::stagedSha256() const
{
    return m_worker ? m_worker->offeredSha256() : m_stagedSha256;
}

bool OnlineDbHandOver::hasStagedFile() const
{
    return QFile::exists(stagedPath());
}

bool OnlineDbHandOver::accepts(const IconDbVersions &inUse) const
{
    const QString staged = stagedPath();
    QString reason;
    if (!IconDbValidator::isIconDatabase(staged, &reason) || !FileSha256::matches(staged, stagedSha256(), &reason)
        || isOlder(IconDbVersions::readFile(staged), inUse, &reason)) {
        qCWarning(lcIconLib).noquote() << "downloaded database not taken:" << reason;
        return false;
    }
    return true;
}

bool OnlineDbHandOver::install() const
{
    QString reason;
    return OnlineDbInstaller::install(stagedPath(), m_installedPath, &reason);
}

void OnlineDbHandOver::clearStaging()
{
    m_staging.clear();
}
