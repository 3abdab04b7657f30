// SPDX-License-Identifier: MIT
#include "OnlineDbHandOver.h"

#include "CheckedSaveFile.h"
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

QString olderReason(const IconDbVersions &staged, const IconDbVersions &inUse)
{
    return QStringLiteral("%1 is older than the %2 in use").arg(staged.describe(), inUse.describe());
}

// A publisher's mistake: the feed's numbers are not the file's. Told with what the file holds, so the
// feed can be fixed; the file itself is judged by its own numbers.
void warnAnnouncedDiffers(const IconDbVersions &announced, const IconDbVersions &staged, const IconDbVersions &inUse)
{
    const QString verdict = inUse.isNewerThan(staged) ? QStringLiteral("not taken, %1").arg(olderReason(staged, inUse))
                                                      : QStringLiteral("taken as %1").arg(staged.describe());
    qCWarning(lcIconLib).noquote()
            << QStringLiteral("the feed announces %1, the file holds %2: %3; the feed's <version> and <styleVersion> "
                              "must be the file's (icondb feed writes them)")
                       .arg(announced.describe(), staged.describe(), verdict);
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
    m_mainPath = folderFilePath(downloadDir, IconDbNames::kDownloadedDbFile);
    m_nextPath = folderFilePath(downloadDir, IconDbNames::kNextDownloadedDbFile);
    settleInstalled();
    m_staging = StagingFolder(folderFilePath(downloadDir, IconDbNames::kStagingFolder) + QDir::separator());
    m_recordPath = folderFilePath(downloadDir, IconDbNames::kUpdateRecordFile);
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
    m_record = m_worker->record();
    m_feedSettled = m_worker->isFeedSettled();
    m_offerNotModified = m_worker->isOfferNotModified();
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

OnlineDbHandOver::Verdict OnlineDbHandOver::judge(const IconDbVersions &inUse) const
{
    const QString staged = stagedPath();
    QString reason;
    if (!IconDbValidator::isIconDatabase(staged, &reason) || !FileSha256::matches(staged, stagedSha256(), &reason)) {
        qCWarning(lcIconLib).noquote() << "downloaded database not taken:" << reason;
        return Verdict::Broken;
    }
    const IconDbVersions holds = IconDbVersions::readFile(staged);
    const IconDbVersions announced = workerRecord().offer.announced;
    if (announced != holds)
        warnAnnouncedDiffers(announced, holds, inUse);
    else if (inUse.isNewerThan(holds))
        qCWarning(lcIconLib).noquote() << "downloaded database not taken:" << olderReason(holds, inUse);
    return inUse.isNewerThan(holds) ? Verdict::Older : Verdict::Accepted;
}

UpdateRecord OnlineDbHandOver::workerRecord() const
{
    return m_worker ? m_worker->record() : m_record;
}

UpdateRecord OnlineDbHandOver::loadRecord(bool downloadedDbExists) const
{
    QFile file(m_recordPath);
    UpdateRecord record;
    if (m_updateEnabled && file.open(QIODevice::ReadOnly))
        record = UpdateRecord::fromJson(file.read(64 * 1024));
    if (record.offer.installed && !downloadedDbExists)
        record.offer = UpdateRecord::Offer();
    return record;
}

void OnlineDbHandOver::rememberOffer(bool installed)
{
    UpdateRecord record = workerRecord();
    record.offer.installed = installed;
    saveRecord(record);
}

void OnlineDbHandOver::rememberSettledCheck()
{
    const bool worker = m_worker != nullptr;
    const bool settled = worker ? m_worker->isFeedSettled() : m_feedSettled;
    const bool notModified = worker ? m_worker->isOfferNotModified() : m_offerNotModified;
    if (notModified)
        rememberOffer(true);
    else if (settled)
        saveRecord(workerRecord());
}

// Losing the record costs one more transfer at the next start, so a failed write is no warning.
void OnlineDbHandOver::saveRecord(const UpdateRecord &record) const
{
    QString error;
    CheckedSaveFile::write(m_recordPath, record.toJson(), &error);
}

// A database installed under the next name while the main one was held open goes into place as soon
// as the main one can be replaced; until then it is used under its own name. An older one is dropped
// (when nothing holds it any more).
void OnlineDbHandOver::settleInstalled()
{
    m_installedPath = m_mainPath;
    if (!QFileInfo::exists(m_nextPath))
        return;
    QString reason;
    if (nextIsForeign(&reason)) {
        qCWarning(lcIconLib).noquote() << "not an icon database, left alone and not used:"
                                       << m_nextPath + QStringLiteral(":") << reason;
        return;
    }
    const bool mainIsNewer = QFileInfo::exists(m_mainPath)
            && !IconDbVersions::readFile(m_nextPath).isNewerThan(IconDbVersions::readFile(m_mainPath));
    if (mainIsNewer || OnlineDbInstaller::install(m_nextPath, m_mainPath, &reason))
        QFile::remove(m_nextPath);
    else
        m_installedPath = m_nextPath;
}

// The library writes that name only with a complete, checked copy: any other file there is not its
// own, so it neither replaces the downloaded database nor is removed or written over. Asked where it
// matters, since the host may put such a file there while an instance lives.
bool OnlineDbHandOver::nextIsForeign(QString *reason) const
{
    return QFileInfo::exists(m_nextPath) && !IconDbValidator::isIconDatabase(m_nextPath, reason);
}

bool OnlineDbHandOver::install()
{
    QString foreignReason;
    const bool nextIsOwn = !nextIsForeign(&foreignReason);
    QString mainReason;
    if (OnlineDbInstaller::install(stagedPath(), m_mainPath, &mainReason)) {
        // Left by an earlier start; it may still be held open, then a later start removes it.
        if (nextIsOwn)
            QFile::remove(m_nextPath);
        m_installedPath = m_mainPath;
        return true;
    }
    QString nextReason;
    if (nextIsOwn && QFileInfo::exists(m_mainPath)
        && OnlineDbInstaller::install(stagedPath(), m_nextPath, &nextReason)) {
        m_installedPath = m_nextPath;
        return true;
    }
    qCWarning(lcIconLib).noquote() << "downloaded icon database not installed:" << m_mainPath + QStringLiteral(":")
                                   << mainReason;
    return false;
}

void OnlineDbHandOver::clearStaging()
{
    m_staging.clear();
}
