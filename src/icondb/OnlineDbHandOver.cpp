// SPDX-License-Identifier: MIT
#include "OnlineDbHandOver.h"

#include "CheckedSaveFile.h"
#include "FileSha256.h"
#include "IconDbNames.h"
#include "IconDbValidator.h"
#include "IconLibLog.h"
#include "LeftoverTempFiles.h"
#include "NativePath.h"
#include "OnlineDbInstaller.h"
#include "UpdateIconDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// How long a record write or an installation waits for another process's.
const int kFolderClaimWaitMs = 5000;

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
    m_folderClaimPath = folderFilePath(downloadDir, IconDbNames::kDownloadFolderClaim);
    m_transfer = std::make_unique<ProcessClaim>(folderFilePath(downloadDir, IconDbNames::kTransferClaim));
    m_mainPath = folderFilePath(downloadDir, IconDbNames::kDownloadedDbFile);
    m_nextPath = folderFilePath(downloadDir, IconDbNames::kNextDownloadedDbFile);
    settleInstalled();
    m_installedSignature = installedSignature();
    m_staging = StagingFolder(folderFilePath(downloadDir, IconDbNames::kStagingFolder) + QDir::separator());
    m_recordPath = folderFilePath(downloadDir, IconDbNames::kUpdateRecordFile);
}

OnlineDbHandOver::~OnlineDbHandOver() = default;

bool OnlineDbHandOver::prepareStaging()
{
    if (m_staging.prepare())
        return true;
    qCWarning(lcIconLib).noquote() << "online update disabled: cannot make the staging folder" << m_staging.path();
    m_updateEnabled = false;
    return false;
}

void OnlineDbHandOver::follow(const UpdateIconDb *worker, const IconDbVersions &inUse)
{
    m_worker = worker;
    m_inUse = inUse;
    m_fileAskedAgain = false;
}

void OnlineDbHandOver::release()
{
    if (!m_worker)
        return;
    m_stagedPath = m_worker->downloadedFilePath();
    m_record = m_worker->record();
    m_offer = m_worker->offer();
    m_feedUrl = m_worker->feedUrl();
    m_retryAfter = m_worker->retryAfter();
    m_feedSettled = m_worker->isFeedSettled();
    m_offerNotModified = m_worker->isOfferNotModified();
    m_offerTooLarge = m_worker->isOfferTooLarge();
    m_worker = nullptr;
}

// The file the worker's download actually produced, whatever name the address gave it.
QString OnlineDbHandOver::stagedPath() const
{
    return m_worker ? m_worker->downloadedFilePath() : m_stagedPath;
}

OnlineDbHandOver::Verdict OnlineDbHandOver::judge(const QString &staged, const IconDbVersions &inUse) const
{
    QString reason;
    if (!IconDbValidator::isIconDatabase(staged, &reason)
        || !FileSha256::matches(staged, m_worker->offeredSha256(), &reason)) {
        qCWarning(lcIconLib).noquote() << "downloaded database not taken:" << reason;
        return Verdict::Broken;
    }
    const IconDbVersions holds = IconDbVersions::readFile(staged);
    const IconDbVersions announced = m_worker->offer().announced;
    if (announced != holds)
        warnAnnouncedDiffers(announced, holds, inUse);
    else if (inUse.isNewerThan(holds))
        qCWarning(lcIconLib).noquote() << "downloaded database not taken:" << olderReason(holds, inUse);
    return inUse.isNewerThan(holds) ? Verdict::Older : Verdict::Accepted;
}

IconDbVersions OnlineDbHandOver::installedVersions() const
{
    IconDbVersions newest;
    for (const QString &path : {m_mainPath, m_nextPath}) {
        QString reason;
        if (QFileInfo::exists(path) && IconDbValidator::isIconDatabase(path, &reason))
            newest = IconDbVersions::newer(newest, IconDbVersions::readFile(path));
    }
    return newest;
}

// Runs on the transfer's thread while the worker lives, under the transfer claim; the folder's claim
// orders it with the other processes' installs.
bool OnlineDbHandOver::settle(const QString &staged)
{
    // Another process may have installed a newer database meanwhile: never go back from it.
    const Verdict verdict = judge(staged, IconDbVersions::newer(m_inUse, installedVersions()));
    if (verdict == Verdict::Accepted && !install(staged))
        return false;
    // Remembered so that no check transfers the same file again; a refused one was told about once, now.
    rememberOffer(verdict == Verdict::Accepted        ? UpdateRecord::Verdict::Installed
                          : verdict == Verdict::Older ? UpdateRecord::Verdict::Older
                                                      : UpdateRecord::Verdict::Refused);
    return true;
}

// The record this check started from may be older than another instance's or process's transfer
// of the same offer: asked again under the claim, so that no offer is transferred twice.
TransferGate::Claim OnlineDbHandOver::claimTransfer()
{
    {
        const std::lock_guard<std::mutex> lock(m_transferLock);
        if (!m_transfer || !m_transfer->tryClaim())
            return Claim::Busy;
    }
    const UpdateRecord::Offer offer = m_worker ? m_worker->offer() : UpdateRecord::Offer();
    const bool installedExists = QFileInfo::exists(m_mainPath) || QFileInfo::exists(m_nextPath);
    const UpdateRecord record = loadRecord(installedExists);
    const UpdateRecord::Offer *known = offer.isEmpty() ? nullptr : record.judged(offer);
    // A refused file with validators is asked for again conditionally (see the worker).
    const bool judged = known && (known->installed() || known->validators.isEmpty());
    if (!judged && !(m_worker && !offer.announced.isNewerThan(installedVersions())))
        return Claim::Granted;
    releaseTransfer();
    return Claim::Settled;
}

bool OnlineDbHandOver::transferEnded(const QString &savedFile)
{
    if (savedFile.isEmpty() || !m_worker) {
        releaseTransfer();
        return false;
    }
    if (!settle(savedFile)) {
        // Kept, and so is the transfer claim: nobody transfers the offer again meanwhile.
        const std::lock_guard<std::mutex> lock(m_transferLock);
        m_pendingInstall = savedFile;
        return true;
    }
    m_staging.discardStagedFile();
    releaseTransfer();
    return true;
}

bool OnlineDbHandOver::hasPendingInstall() const
{
    const std::lock_guard<std::mutex> lock(m_transferLock);
    return !m_pendingInstall.isEmpty();
}

// Once more, then it is given up: the next check transfers the offer again.
void OnlineDbHandOver::installPending()
{
    QString staged;
    {
        const std::lock_guard<std::mutex> lock(m_transferLock);
        staged.swap(m_pendingInstall);
    }
    if (staged.isEmpty())
        return;
    if (install(staged))
        rememberOffer(UpdateRecord::Verdict::Installed);
    m_staging.discardStagedFile();
    releaseTransfer();
}

void OnlineDbHandOver::moveNextIntoPlace()
{
    // A file of the host's under that name was told about at the start.
    QString reason;
    if (m_updateEnabled && !nextIsForeign(&reason))
        settleInstalled();
}

UpdateRecord OnlineDbHandOver::workerRecord() const
{
    return m_worker ? m_worker->record() : m_record;
}

UpdateRecord::Offer OnlineDbHandOver::workerOffer() const
{
    return m_worker ? m_worker->offer() : m_offer;
}

QString OnlineDbHandOver::workerFeedUrl() const
{
    return m_worker ? m_worker->feedUrl() : m_feedUrl;
}

UpdateRecord OnlineDbHandOver::readRecord() const
{
    QFile file(m_recordPath);
    if (!m_updateEnabled || !file.open(QIODevice::ReadOnly))
        return UpdateRecord();
    return UpdateRecord::fromJson(file.read(64 * 1024));
}

UpdateRecord OnlineDbHandOver::loadRecord(bool downloadedDbExists) const
{
    UpdateRecord record = readRecord();
    if (!downloadedDbExists)
        record.dropInstalled();
    return record;
}

void OnlineDbHandOver::rememberOffer(UpdateRecord::Verdict verdict) const
{
    UpdateRecord::Offer offer = workerOffer();
    if (offer.isEmpty())
        return;
    offer.verdict = verdict;
    const QString feedUrl = workerFeedUrl();
    const UpdateRecord worker = workerRecord();
    // A refused file with validators is asked for again at the next check, conditionally: the feed
    // must then be read afresh, not answered 304.
    const bool askAgain = verdict != UpdateRecord::Verdict::Installed && !offer.validators.isEmpty();
    if (askAgain)
        m_fileAskedAgain = true;
    updateRecord([&](UpdateRecord &record) {
        const UpdateRecord::Feed *feed = worker.feed(feedUrl);
        if (feed && !askAgain)
            record.setFeedValidators(feedUrl, feed->validators);
        record.putOffer(offer);
    });
}

void OnlineDbHandOver::rememberSettledCheck()
{
    const bool worker = m_worker != nullptr;
    const bool settled = worker ? m_worker->isFeedSettled() : m_feedSettled;
    const bool notModified = worker ? m_worker->isOfferNotModified() : m_offerNotModified;
    const bool tooLarge = worker ? m_worker->isOfferTooLarge() : m_offerTooLarge;
    const QDateTime retryAfter = worker ? m_worker->retryAfter() : m_retryAfter;
    const QString feedUrl = workerFeedUrl();
    if (notModified) {
        // The installed file, or a refused one unchanged: its verdict stays.
        rememberOffer(workerOffer().verdict);
    } else if (tooLarge) {
        // Told once, when it was refused; the same offer is not transferred again.
        rememberOffer(UpdateRecord::Verdict::Refused);
    } else if (settled && !m_fileAskedAgain && !hasPendingInstall()) {
        // A file still to be installed, or to be asked for again, needs the feed read afresh.
        const UpdateRecord checked = workerRecord();
        if (const UpdateRecord::Feed *feed = checked.feed(feedUrl))
            updateRecord([&](UpdateRecord &record) { record.setFeedValidators(feedUrl, feed->validators); });
    }
    if (retryAfter.isValid())
        updateRecord([&](UpdateRecord &record) { record.setRetryAfter(feedUrl, retryAfter); });
}

// Losing the record costs one more transfer at the next check, so a failed write is no warning.
void OnlineDbHandOver::updateRecord(const std::function<void(UpdateRecord &)> &change) const
{
    ProcessClaim folder(m_folderClaimPath);
    if (!folder.tryClaim(kFolderClaimWaitMs)) {
        qCDebug(lcIconLib).noquote() << "update record not written: another process holds" << m_folderClaimPath;
        return;
    }
    UpdateRecord record = readRecord();
    const QByteArray before = record.toJson();
    change(record);
    const QByteArray after = record.toJson();
    // A check that learnt nothing new writes nothing.
    if (after == before)
        return;
    QString error;
    CheckedSaveFile::write(m_recordPath, after, &error);
}

// Only writes made under the folder's claim leave such files, so none of them is being written now,
// whatever its age. (A host of an earlier version may write them without the claim: on Windows its
// open file cannot be removed, and on Linux Qt writes them unnamed.)
void OnlineDbHandOver::removeLeftovers()
{
    if (!m_updateEnabled)
        return;
    // Busy now: the next check removes them.
    ProcessClaim folder(m_folderClaimPath);
    if (!folder.tryClaim())
        return;
    for (const QLatin1String &written :
         {IconDbNames::kDownloadedDbFile, IconDbNames::kNextDownloadedDbFile, IconDbNames::kUpdateRecordFile})
        LeftoverTempFiles::removeAllIn(m_downloadFolder, written);
}

void OnlineDbHandOver::releaseTransfer()
{
    const std::lock_guard<std::mutex> lock(m_transferLock);
    if (m_transfer)
        m_transfer->release();
}

// A database installed under the next name while the main one was held open goes into place as soon
// as the main one can be replaced; until then it is used under its own name. An older one is dropped
// (when nothing holds it any more).
void OnlineDbHandOver::settleInstalled()
{
    m_installedPath = m_mainPath;
    if (!QFileInfo::exists(m_nextPath))
        return;
    ProcessClaim folder(m_folderClaimPath);
    if (!folder.tryClaim(kFolderClaimWaitMs))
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

QString OnlineDbHandOver::installedSignature() const
{
    QString signature;
    for (const QString &path : {m_mainPath, m_nextPath}) {
        const QFileInfo file(path);
        signature += file.exists()
                ? QStringLiteral("%1@%2;").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch())
                : QStringLiteral("-;");
    }
    return signature;
}

// Files are not moved here: an instance that has the main file open may be the reason another
// process installed under the next name.
bool OnlineDbHandOver::installedChanged()
{
    if (!m_updateEnabled)
        return false;
    const QString signature = installedSignature();
    if (signature == m_installedSignature)
        return false;
    m_installedSignature = signature;
    QString reason;
    const bool useNext = QFileInfo::exists(m_nextPath) && !nextIsForeign(&reason)
            && (!QFileInfo::exists(m_mainPath)
                || IconDbVersions::readFile(m_nextPath).isNewerThan(IconDbVersions::readFile(m_mainPath)));
    m_installedPath = useNext ? m_nextPath : m_mainPath;
    return true;
}

// The library writes that name only with a complete, checked copy: any other file there is not its
// own, so it neither replaces the downloaded database nor is removed or written over. Asked where it
// matters, since the host may put such a file there while an instance lives.
bool OnlineDbHandOver::nextIsForeign(QString *reason) const
{
    return QFileInfo::exists(m_nextPath) && !IconDbValidator::isIconDatabase(m_nextPath, reason);
}

bool OnlineDbHandOver::install(const QString &staged) const
{
    ProcessClaim folder(m_folderClaimPath);
    if (!folder.tryClaim(kFolderClaimWaitMs)) {
        qCWarning(lcIconLib).noquote() << "downloaded icon database not installed: another process holds"
                                       << m_folderClaimPath << "for longer than" << kFolderClaimWaitMs << "ms";
        return false;
    }
    QString foreignReason;
    const bool nextIsOwn = !nextIsForeign(&foreignReason);
    QString mainReason;
    if (OnlineDbInstaller::install(staged, m_mainPath, &mainReason)) {
        // Left by an earlier check; it may still be held open, then a later start removes it.
        if (nextIsOwn)
            QFile::remove(m_nextPath);
        return true;
    }
    QString nextReason;
    if (nextIsOwn && QFileInfo::exists(m_mainPath) && OnlineDbInstaller::install(staged, m_nextPath, &nextReason))
        return true;
    qCWarning(lcIconLib).noquote() << "downloaded icon database not installed:" << m_mainPath + QStringLiteral(":")
                                   << mainReason;
    return false;
}

void OnlineDbHandOver::clearStaging()
{
    m_staging.clear();
    releaseTransfer();
}
