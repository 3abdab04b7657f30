// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbVersions.h"
#include "StagingFolder.h"
#include "UpdateRecord.h"

#include <QByteArray>
#include <QString>

class UpdateIconDb;

// Where the update's download lands and is installed inside the host's download folder, whether a
// staged file may replace the downloaded database, its installation and the clean-up afterwards.
class OnlineDbHandOver
{
public:
    OnlineDbHandOver() = default;
    // A folder that is not given, relative (it would depend on the current folder, or on Windows the
    // current drive) or missing disables the update (with a warning): no staging folder, no download,
    // no downloaded file read or removed.
    explicit OnlineDbHandOver(const QString &downloadDir);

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

    // The staged file and digest are the worker's while it lives; release() keeps them before the
    // worker is destroyed.
    void follow(const UpdateIconDb *worker) { m_worker = worker; }
    void release();
    QString stagedPath() const;
    bool hasStagedFile() const;

    enum class Verdict
    {
        Accepted,
        Broken,  // not an icon database, or not the digest the feed gave
        Older    // older than the database in use
    };
    // Judges the staged file: Accepted when it is an icon database with the digest the feed gave (if
    // any) and not older than inUse, the database the instance uses. Every other verdict is one
    // warning; so is a file whose numbers are not the ones the feed announced.
    Verdict judge(const IconDbVersions &inUse) const;

    // What earlier starts remembered (see UpdateRecord), for the next worker; an installed offer
    // counts only while the downloaded database is there.
    UpdateRecord loadRecord(bool downloadedDbExists) const;
    // Remembers the worker's offer as judged (installed or refused as older), with the feed's validators.
    void rememberOffer(bool installed);
    // Remembers the feed's validators when the check ended with nothing to download, and the offer
    // when its download was answered "304 Not Modified" (the installed file is the offer's).
    void rememberSettledCheck();
    // Copies the staged file over deviceicon_dl.db, or when that cannot be replaced (another process
    // holds it open, on Windows) to deviceicon_dl.next.db, which becomes installedPath(); on failure
    // warns, and the old file stays. A file under the next name that is no icon database is never
    // used, replaced or removed.
    bool install();
    // Removes the staged download and its claim, and the staging folder if it was made for it.
    void clearStaging();

private:
    QByteArray stagedSha256() const;
    void settleInstalled();
    // Whether deviceicon_dl.next.db holds a file that is no icon database (and why).
    bool nextIsForeign(QString *reason) const;
    UpdateRecord workerRecord() const;
    void saveRecord(const UpdateRecord &record) const;

    QString m_downloadFolder;
    QString m_installedPath;
    QString m_mainPath;
    QString m_nextPath;
    bool m_updateEnabled = false;
    StagingFolder m_staging;
    const UpdateIconDb *m_worker = nullptr;
    QString m_stagedPath;
    QByteArray m_stagedSha256;
    QString m_recordPath;
    UpdateRecord m_record;
    bool m_feedSettled = false;
    bool m_offerNotModified = false;
};
