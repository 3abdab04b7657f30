// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbVersions.h"
#include "ProcessClaim.h"
#include "StagingFolder.h"
#include "TransferGate.h"
#include "UpdateRecord.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class UpdateIconDb;

// Where the update's download lands and is installed inside the host's download folder, whether a
// transferred file may replace the downloaded database, its installation and the clean-up.
//
// Host processes that share the download folder share the record and the installed files: the
// record is read, changed and written, and files are installed, only under the folder's claim; and
// one instance at a time transfers into the folder (TransferGate). A transferred file is judged,
// installed or refused, and remembered as soon as its transfer ends, on the transfer's thread, before
// the transfer claim is given up: no other process transfers the same offer meanwhile, and every
// instance on the folder finds the new database (installedChanged()) without waiting for another's
// teardown.
class OnlineDbHandOver : public TransferGate
{
public:
    OnlineDbHandOver() = default;
    // A folder that is not given, relative (it would depend on the current folder, or on Windows the
    // current drive) or missing disables the update (with a warning): no staging folder, no download,
    // no downloaded file read or removed.
    explicit OnlineDbHandOver(const QString &downloadDir);
    ~OnlineDbHandOver() override;
    OnlineDbHandOver(OnlineDbHandOver &&) = delete;

    bool updateEnabled() const { return m_updateEnabled; }
    // The folder as the host gave it, the downloaded database and the staging folder (with a
    // trailing separator); the last two are empty while the update is disabled. The downloaded
    // database is deviceicon_dl.db, or deviceicon_dl.next.db while another process holds an older
    // deviceicon_dl.db open that could not be replaced.
    QString downloadFolder() const { return m_downloadFolder; }
    QString installedPath() const { return m_installedPath; }
    QString stagingPath() const { return m_staging.path(); }
    // The name the download is written under, of the library's own pattern; empty until prepareStaging().
    QString stagingFile() const { return m_staging.stagedFile(); }

    // Makes the staging folder before a worker starts; when it cannot, warns and disables the update.
    bool prepareStaging();
    bool stagingPrepared() const { return m_staging.isPrepared(); }

    // The worker's offer and check are read while it lives; release() keeps them before the worker is
    // destroyed. inUse: the database the instance uses as the worker starts; no file older than it,
    // or than the downloaded database on disk, is installed.
    void follow(const UpdateIconDb *worker, const IconDbVersions &inUse);
    void release();
    // The file the last transfer produced (gone once it was judged).
    QString stagedPath() const;

    // What earlier checks remembered (see UpdateRecord), for the next worker; an installed offer
    // counts only while the downloaded database is there.
    UpdateRecord loadRecord(bool downloadedDbExists) const;
    // Remembers the feed's validators when the check ended with nothing to download, the offer when
    // its download was answered "304 Not Modified" (the installed file is the offer's) or refused as
    // too large, and the server's retry time.
    void rememberSettledCheck();
    // True when the downloaded database on disk changed since the last call (this or another
    // instance or process installed one); installedPath() then names the file to use now. Two file
    // look-ups. Files are not moved here: an instance that has the main file open may be the reason
    // the new one went under the next name.
    bool installedChanged();
    // A transferred file that could not be installed while its transfer ended, because an instance of
    // this process holds the downloaded database open (Windows) and the next name is not free: it
    // stays staged, under the transfer claim, until the instance has closed its connection and calls
    // installPending() (at a default-picture request, and at teardown).
    bool hasPendingInstall() const;
    void installPending();
    // Moves a database installed under the next name into place, once nothing holds the old one
    // (at teardown, after the instance has closed its connection).
    void moveNextIntoPlace();
    // Removes the staged download and its claim, and the staging folder if it was made for it.
    void clearStaging();
    // Removes what writes of the library cut short by a crash left in the download folder.
    void removeLeftovers();

    Claim claimTransfer() override;
    bool transferEnded(const QString &savedFile) override;

private:
    enum class Verdict
    {
        Accepted,
        Broken,  // not an icon database, or not the digest the feed gave
        Older    // older than the database in use
    };
    // Accepted when staged is an icon database with the digest the feed gave (if any) and not older
    // than inUse. Every other verdict is one warning; so is a file whose numbers are not the ones
    // the feed announced.
    Verdict judge(const QString &staged, const IconDbVersions &inUse) const;
    // Judges, installs or refuses, and remembers a transferred file; false when it could not be
    // installed (installPending() tries again).
    bool settle(const QString &staged);
    // Copies staged over deviceicon_dl.db, or when that cannot be replaced (an instance holds it
    // open, on Windows) to deviceicon_dl.next.db; on failure warns, and the old file stays. A file
    // under the next name that is no icon database is never used, replaced or removed.
    bool install(const QString &staged) const;
    // The newer of the downloaded databases on disk.
    IconDbVersions installedVersions() const;
    void rememberOffer(UpdateRecord::Verdict verdict) const;
    void releaseTransfer();
    void settleInstalled();
    // Whether deviceicon_dl.next.db holds a file that is no icon database (and why).
    bool nextIsForeign(QString *reason) const;
    QString installedSignature() const;
    UpdateRecord workerRecord() const;
    UpdateRecord::Offer workerOffer() const;
    QString workerFeedUrl() const;
    // Reads the record again under the folder's claim, changes it and writes it, so that what other
    // processes wrote meanwhile stays.
    void updateRecord(const std::function<void(UpdateRecord &)> &change) const;
    UpdateRecord readRecord() const;

    QString m_downloadFolder;
    QString m_installedPath;
    QString m_mainPath;
    QString m_nextPath;
    bool m_updateEnabled = false;
    StagingFolder m_staging;
    const UpdateIconDb *m_worker = nullptr;
    IconDbVersions m_inUse;
    QString m_stagedPath;
    QString m_recordPath;
    UpdateRecord m_record;
    UpdateRecord::Offer m_offer;
    QString m_feedUrl;
    QDateTime m_retryAfter;
    bool m_feedSettled = false;
    bool m_offerNotModified = false;
    bool m_offerTooLarge = false;
    // This check's file is to be asked for again (see rememberOffer()); set on the transfer's thread.
    mutable std::atomic<bool> m_fileAskedAgain{false};
    QString m_folderClaimPath;
    // Guarded by m_transferLock.
    QString m_pendingInstall;
    QString m_installedSignature;
    // The transfer claim is taken on the worker's thread and given up on the instance's.
    mutable std::mutex m_transferLock;
    std::unique_ptr<ProcessClaim> m_transfer;
};
