// SPDX-License-Identifier: MIT
#include "UpdateIconDb.h"

#include "FeedAddress.h"
#include "IconLibLog.h"
#include "RetryAfter.h"
#include "UpdateIntervals.h"
#include "UpdateRequestRules.h"

#include <QDebug>
#include <QUrl>

#include <exception>

// Runs the update check and hands its results to other threads. process() reads the feed, accepts
// an offer and finishes its download before it returns; the path and flags are kept before the
// state says Finished. One mutex guards the offer, the record and the settled flag, while the two
// progress values are atomic. The target, gate and version setters take no lock, so they must
// precede the thread's start. m_feedScheme is derived from m_feedUrl, which must stay declared
// before it.
UpdateIconDb::UpdateIconDb(const QString &targetDir, const QString &updateUrl, int updateHostType)
    : QObject(nullptr),
      m_downloadDir(targetDir),
      m_feedUrl(FeedAddress::choose(updateUrl, updateHostType).url),
      m_stallMs(UpdateIntervals::stallMs()),
      m_updateUrl(updateUrl),
      m_updateHostType(updateHostType),
      m_downloadUrl(QLatin1String("")),
      m_feedScheme(QUrl(m_feedUrl).scheme()),
      m_downloadLimitBytes(kDownloadLimitBytes)
{
}

UpdateIconDb::~UpdateIconDb() = default;

void UpdateIconDb::setTargetFile(const QString &path)
{
    // downloadOnlineDb() removes whatever stands at this path before each transfer, so it must
    // belong to this worker alone.
    m_targetFile = path;
}

void UpdateIconDb::setRecord(const UpdateRecord &record)
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    // Stays as given: earlier verdicts and retry times are looked up here, while the check changes
    // only m_record.
    m_givenRecord = record;
    m_record = record;
}

UpdateRecord UpdateIconDb::record() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_record;
}

void UpdateIconDb::setTransferGate(TransferGate *gate)
{
    // Not owned; it must outlive every transfer, whose end is reported to it.
    m_gate = gate;
}

QString UpdateIconDb::feedUrl() const
{
    return m_feedUrl;
}

UpdateRecord::Offer UpdateIconDb::offer() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_offer;
}

bool UpdateIconDb::hasPendingOffer() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    // Reads the members directly: isFeedSettled() or offer() would lock the same non-recursive
    // mutex again.
    return !m_feedSettled && !m_offer.isEmpty() && !RetryAfter::holds(m_retryAfter, QDateTime::currentDateTimeUtc());
}

QDateTime UpdateIconDb::retryAfter() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_retryAfter;
}

bool UpdateIconDb::isFeedSettled() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_feedSettled;
}

bool UpdateIconDb::isOfferTooLarge() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_offerTooLarge;
}

bool UpdateIconDb::isOfferNotModified() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_offerNotModified;
}

void UpdateIconDb::settleFeed()
{
    // Takes the lock itself, so callers must have released it, as keepDownloadResult() does.
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    m_feedSettled = true;
}

void UpdateIconDb::setInstalledVersions(const IconDbVersions &versions)
{
    m_installedVersions = versions;
}

void UpdateIconDb::process()
{
    qCDebug(lcIconLib) << "UpdateIconDb::process";
    // An exception leaving the thread's entry would end the host process.
    try {
        checkUpdate();
    } catch (const std::exception &exception) {
        qCWarning(lcIconLib) << "update check ended by an exception:" << exception.what();
    } catch (...) {
        qCWarning(lcIconLib) << "update check ended by an exception";
    }
    // Reached after a caught exception too, so whoever polls isCheckDone() does not wait forever.
    m_checkDone.store(true);
}

bool UpdateIconDb::isCheckDone() const
{
    return m_checkDone.load();
}

void UpdateIconDb::downloadFinished()
{
    qCDebug(lcIconLib) << "UpdateIconDb::downloadFinished";
    // Stored before the signal, so directly connected slots see Finished; a failed transfer ends
    // here too, with an empty file path.
    m_downloadState.store(DownloadState::Finished);
    emit downloadFinishedSignal();
}

DownloadState UpdateIconDb::downloadState() const
{
    return m_downloadState.load();
}

QString UpdateIconDb::downloadUrl() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_downloadUrl;
}

QString UpdateIconDb::downloadedFilePath() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_downloadedFilePath;
}

QByteArray UpdateIconDb::offeredSha256() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_offeredSha256;
}

void UpdateIconDb::setDownloadedFilePath(const QString &path)
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    m_downloadedFilePath = path;
}

void UpdateIconDb::setFeedTimeout(int milliseconds)
{
    m_feedTimeoutMs = milliseconds;
}

void UpdateIconDb::setDownloadLimit(qint64 bytes)
{
    // Handed to the downloader when a transfer is set up; a running one keeps its bound.
    m_downloadLimitBytes = bytes;
}
