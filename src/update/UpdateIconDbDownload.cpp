// SPDX-License-Identifier: MIT
#include "UpdateIconDb.h"

#include "DownloadManager.h"
#include "EventWait.h"
#include "IconLibLog.h"
#include "TransferGate.h"
#include "UpdateRequestRules.h"

#include <QDebug>
#include <QFile>
#include <QScopeGuard>

void UpdateIconDb::downloadOnlineDb()
{
    downloadOnlineDb(-1);
}

void UpdateIconDb::downloadOnlineDb(int timeoutMs)
{
    qCDebug(lcIconLib) << "UpdateIconDb::downloadOnlineDb";
    EventWait *wait = claimDownloadWait();
    if (!wait)
        return;

    // A new download replaces the file of the last one, which is this worker's own.
    setDownloadedFilePath(QString());
    if (!m_targetFile.isEmpty())
        QFile::remove(m_targetFile);
    m_downloadManager = new DownloadManager(nullptr, downloadUrl(), m_downloadDir);
    DownloadManager *manager = m_downloadManager;
    manager->setTargetFile(m_targetFile);
    const UpdateRecord::Offer known = knownFileOf(downloadUrl());
    if (!known.validators.etag.isEmpty())
        manager->setRawHeader("If-None-Match", known.validators.etag);
    if (!known.validators.lastModified.isEmpty())
        manager->setRawHeader("If-Modified-Since", known.validators.lastModified);
    manager->setUserAgent(QString::fromLatin1(kUpdateUserAgent));
    manager->setMaxRedirects(kUpdateMaxRedirects);
    manager->setMaxBytes(m_downloadLimitBytes);
    manager->setStallTimeout(m_stallMs);
    // Runs first and directly, so the file is known before the state says Finished.
    connect(manager, &DownloadManager::finished, [this, manager] { keepDownloadResult(manager); });
    connect(manager, SIGNAL(finished()), this, SLOT(downloadFinished()));
    wait->watch(manager, SIGNAL(finished()));
    // Also when an exception passes: a later call must still find no download running.
    const auto release = qScopeGuard([this] {
        // Destroyed on the thread that made it; a transfer still running is abandoned without finished().
        delete m_downloadManager;
        m_downloadManager = nullptr;
        releaseDownloadWait();
    });
    runDownload(wait, timeoutMs);
}

// Starts the download and waits for it; a failure is reported with its cause. A download abandoned
// because the thread was told to quit is no failure.
void UpdateIconDb::runDownload(EventWait *wait, int timeoutMs)
{
    DownloadManager *manager = m_downloadManager;
    if (!passGate())
        return;
    if (!manager->startDownload()) {
        qCWarning(lcIconLib).noquote() << "database download could not start:" << manager->failure();
        if (m_gate)
            m_gate->transferEnded(QString());
        return;
    }
    const EventWait::Outcome outcome = wait->wait(timeoutMs);
    if (outcome == EventWait::DeadlineReached) {
        qCDebug(lcIconLib) << "UpdateIconDb::downloadOnlineDb"
                           << "time limit reached";
        manager->abort();
        qCWarning(lcIconLib).noquote() << "database download from" << downloadUrl() << "failed: not complete within"
                                       << timeoutMs << "ms";
    } else if (outcome == EventWait::Signalled && !manager->failure().isEmpty()) {
        qCWarning(lcIconLib).noquote() << "database download from" << downloadUrl() + QStringLiteral(" failed:")
                                       << manager->failure();
    }
}

// Another instance or host process transferring into the same download folder does it for all.
bool UpdateIconDb::passGate()
{
    const TransferGate::Claim claim = m_gate ? m_gate->claimTransfer() : TransferGate::Claim::Granted;
    if (claim == TransferGate::Claim::Granted)
        return true;
    if (claim == TransferGate::Claim::Settled) {
        settleFeed();
        qCDebug(lcIconLib).noquote() << "UpdateIconDb::downloadOnlineDb already transferred by another:"
                                     << downloadUrl();
    } else {
        qCDebug(lcIconLib).noquote() << "UpdateIconDb::downloadOnlineDb another transfer into" << m_downloadDir
                                     << "runs; left to it:" << downloadUrl();
    }
    return false;
}

void UpdateIconDb::keepDownloadResult(const DownloadManager *manager)
{
    {
        const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
        m_downloadedFilePath = manager->savedFile();
        m_offerNotModified = manager->notModified();
        m_offerTooLarge = manager->tooLarge();
    }
    // A 304 may carry no validators: the known file's stay the offer's, and so does its verdict.
    const UpdateRecord::Offer known = knownFileOf(m_offer.url);
    {
        const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
        if (manager->notModified() && !known.isEmpty()) {
            m_offer.validators = known.validators;
            m_offer.verdict = known.verdict;
        } else {
            m_offer.validators = {manager->etag(), manager->lastModified()};
            m_offer.verdict = UpdateRecord::Verdict::Installed;
        }
    }
    // A busy server names a time: no check asks the feed before it, for its database neither.
    if (manager->httpStatus() == 429 || manager->httpStatus() == 503)
        keepRetryAfter(manager->retryAfter());
    const bool judged = m_gate && m_gate->transferEnded(manager->savedFile());
    // Judged and remembered, known to be installed, or too large: nothing more to fetch for this
    // offer. A failed transfer (or installation) leaves it to a request and the next check.
    if (judged || manager->notModified() || manager->tooLarge())
        settleFeed();
}

// The file this address served before, as judged then: the installed one, or a refused one asked for
// again. Empty when none.
UpdateRecord::Offer UpdateIconDb::knownFileOf(const QString &url) const
{
    if (const UpdateRecord::Offer *installed = m_givenRecord.installedAt(url))
        return *installed;
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_rejudged.url == url ? m_rejudged : UpdateRecord::Offer();
}

EventWait *UpdateIconDb::claimDownloadWait()
{
    const std::lock_guard<std::mutex> lock(m_appMutex);
    if (m_app)
        return nullptr;
    // Made on the calling thread, whose event loop will run the download.
    m_app = new EventWait;
    return m_app;
}

void UpdateIconDb::releaseDownloadWait()
{
    EventWait *wait = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_appMutex);
        wait = m_app;
        m_app = nullptr;
    }
    delete wait;
}

bool UpdateIconDb::isDownloadWaiting() const
{
    const std::lock_guard<std::mutex> lock(m_appMutex);
    return m_app != nullptr;
}
