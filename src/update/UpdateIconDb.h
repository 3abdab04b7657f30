// SPDX-License-Identifier: MIT
#pragma once

#include "DownloadState.h"
#include "IconDbVersions.h"
#include "ReleaseFeedWalk.h"
#include "UpdateRecord.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

class DownloadManager;
class EventWait;
class TransferGate;
class QXmlStreamReader;

// The background worker of the online update. Moved to a thread of its own, it reads the release
// feed once when the thread starts (process()) and, when the feed offers a database newer than the
// installed one (setInstalledVersions()) at an accepted address, downloads that file into the folder
// given at construction. A feed fetched over https may only name an https database; a feed the host
// configured as http:// or file:// may also name one of its own scheme. Redirections of the feed
// and the database are followed as long as they keep safety, at most 5 in a row; the feed may be at
// most 1 MiB and the database as large as the build allows. Every failure is one warning of the
// library's category, with its cause. No exception leaves process().
//
// Thread use: process() and downloadFinished() run on the worker thread. downloadOnlineDb() runs a
// whole download on whichever thread calls it; while one runs, a call from any thread only logs.
// downloadState(), getOnlineDbVersion(), downloadUrl(), downloadedFilePath(), offeredSha256() and
// isDownloadWaiting(), isCheckDone() may be called from any thread at any time. Telling the worker thread to quit
// ends a feed request or a download running on it at once; a download on another thread ends with
// its time limit.
class UpdateIconDb : public QObject
{
    Q_OBJECT

public:
    UpdateIconDb(const QString &targetDir, const QString &updateUrl, int updateHostType);
    ~UpdateIconDb() override;

    // The file every download of this worker is written to, created exclusively (a file or link
    // already there makes the download fail); without it the file is named after the address, in the
    // target folder. Set before the thread starts.
    void setTargetFile(const QString &path);

    // Asked before each transfer, so that one transfer at a time runs into the download folder; set
    // before the thread starts. Without one, every transfer runs.
    void setTransferGate(TransferGate *gate);

    // The numbers of the database in use; set before the thread starts. Only a newer offer is downloaded.
    void setInstalledVersions(const IconDbVersions &versions);
    // What earlier checks remembered; set before the thread starts. The feed is asked for
    // conditionally with its validators (and not before a time its server asked for), an offer
    // judged before is not fetched again, and the download of the installed offer's address is asked
    // for with that file's validators.
    void setRecord(const UpdateRecord &record);
    // The record as this check leaves it: the feed's new validators, and its retry time.
    UpdateRecord record() const;
    // The feed address this worker asks.
    QString feedUrl() const;
    // The offer this check accepted for download (with its file's validators once downloaded);
    // empty while there is none.
    UpdateRecord::Offer offer() const;
    // True while the check has accepted an offer that is not settled, and its server asked for no
    // pause: a download of it may run.
    bool hasPendingOffer() const;
    // When the feed's server asked not to be asked again before a time: that time (UTC), else null.
    QDateTime retryAfter() const;
    // True once the check ended with nothing to download: the feed was not modified, offered
    // nothing newer or an offer already taken.
    bool isFeedSettled() const;
    // True when the last download was answered "304 Not Modified": the installed file is the offer's.
    bool isOfferNotModified() const;
    // True when the last download failed because the file is larger than the build allows: the
    // offer is refused for its content, as a file that is no icon database is.
    bool isOfferTooLarge() const;

    // Downloads the announced file into the target folder and returns when the download's wait has
    // ended: the downloader finished, the calling QThread was told to quit, or the download could not start (then
    // nothing is waited for and downloadFinished() does not run for it). A download ended early is abandoned: no file
    // is left and the state stays.
    void downloadOnlineDb();
    // The same, bounded: when timeoutMs (-1: no limit) passes before the download ends, the transfer
    // is ended as failed and the call returns: no file is left, and the downloader reports the end as
    // after any failed transfer (downloadFinished() is queued to the worker thread when this is another).
    void downloadOnlineDb(int timeoutMs);

    // The versions the feed announced so far; 0 while none has been read.
    void getOnlineDbVersion(int *dbVersion, int *dbStyleVersion) const;
    DownloadState downloadState() const;
    // The download address the feed named, once the offer was accepted for download; empty until then.
    QString downloadUrl() const;
    // The file the last finished download produced, whatever its name; empty while none has (also
    // while a download runs, and after a failed one).
    QString downloadedFilePath() const;
    // The SHA-256 digest (64 hex digits) the feed gave for the accepted offer; empty when it gave none.
    QByteArray offeredSha256() const;
    // True while a download's wait runs.
    bool isDownloadWaiting() const;
    // True once process() has returned: the feed check and any download it started are over.
    bool isCheckDone() const;

signals:
    void downloadFinishedSignal();

public slots:
    void process();
    void downloadFinished();

protected:
    void checkUpdate();
    int fetchOnlineDbInfo(QXmlStreamReader *reader, int *httpStatus);
    void parseOnlineDbInfo(QXmlStreamReader *reader);

    // Only tests shorten the feed request's limit; the library always uses 30000 ms.
    void setFeedTimeout(int milliseconds);
    // Only tests lower the database bound; the library uses the build's setting.
    void setDownloadLimit(qint64 bytes);

private:
    static void warnNoEntry(const QStringList &otherNames);
    static void warnNoVersion(const ReleaseFeedWalk::Result &result);
    void storeVersion(const QString &text, std::atomic<int> *member, const char *label);
    void startAnnouncedDownload(const QString &url, const QString &sha256);
    bool isOfferAlreadyJudged(const UpdateRecord::Offer &offer);
    void keepFeedValidators(const UpdateRecord::Validators &validators);
    bool isAskedToWait() const;
    void keepRetryAfter(const QByteArray &header);
    bool passGate();
    void settleFeed();
    bool isNewerThanInstalled() const;
    bool isAcceptedAddress(const QString &url) const;
    void runDownload(EventWait *wait, int timeoutMs);
    void setDownloadedFilePath(const QString &path);
    void keepDownloadResult(const DownloadManager *manager);
    UpdateRecord::Offer knownFileOf(const QString &url) const;
    EventWait *claimDownloadWait();
    void releaseDownloadWait();

    std::atomic<DownloadState> m_downloadState{DownloadState::Idle};
    std::atomic<bool> m_checkDone{false};
    // The wait of the running download, non-null until its event loop has ended; guarded by m_appMutex.
    EventWait *m_app = nullptr;
    QString m_downloadDir;
    QString m_targetFile;
    // The record given at start and, as the check goes on, its updated copy; guarded by m_downloadUrlMutex.
    UpdateRecord m_givenRecord;
    UpdateRecord m_record;
    UpdateRecord::Offer m_offer;
    // A refused offer asked for again conditionally, as judged before; empty when none.
    UpdateRecord::Offer m_rejudged;
    QDateTime m_retryAfter;
    TransferGate *m_gate = nullptr;
    const QString m_feedUrl;
    bool m_feedSettled = false;
    bool m_offerNotModified = false;
    bool m_offerTooLarge = false;
    // A transfer that receives nothing for this long ends.
    const int m_stallMs;
    QString m_updateUrl;
    int m_updateHostType;
    std::atomic<int> m_onlineDbVersion{0};
    std::atomic<int> m_onlineDbStyleVersion{0};
    QString m_downloadUrl;
    QByteArray m_offeredSha256;
    QString m_downloadedFilePath;
    // Written before the thread starts, read on it.
    IconDbVersions m_installedVersions;
    // The scheme the feed finally came over (after redirections); worker thread only.
    QString m_feedScheme;
    // Lives only while its download's wait runs, on the thread that runs it.
    DownloadManager *m_downloadManager = nullptr;
    // Guards m_downloadUrl, m_offeredSha256 and m_downloadedFilePath, written by the feed check and the
    // downloads and read on any thread.
    // Standard mutexes lock through pthreads, which ThreadSanitizer sees (Qt's futexes it does not).
    mutable std::mutex m_downloadUrlMutex;
    // Held only to test and set or clear m_app, never while a download's loop runs.
    mutable std::mutex m_appMutex;
    int m_feedTimeoutMs = 30000;
    qint64 m_downloadLimitBytes;
};
