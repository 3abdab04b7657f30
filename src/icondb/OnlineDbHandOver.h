// SPDX-License-Identifier: MIT
#pragma once

#include "StagingFolder.h"

#include <QByteArray>
#include <QString>

#include <functional>

class UpdateIconDb;

// The two numbers of an icon database file.
struct IconDbVersions
{
    int version = 0;
    int styleVersion = 0;
};

// Where the update's download lands and is installed inside the host's download folder, whether a
// staged file may replace the downloaded database, its installation and the clean-up afterwards.
class OnlineDbHandOver
{
public:
    // Reads a file's numbers; the instance does it through its own connection.
    using VersionReader = std::function<IconDbVersions(const QString &path)>;

    OnlineDbHandOver() = default;
    // A folder that is not given, relative (it would depend on the current folder, or on Windows the
    // current drive) or missing disables the update (with a warning): no staging folder, no download,
    // no downloaded file read or removed.
    explicit OnlineDbHandOver(const QString &downloadDir);

    bool updateEnabled() const { return m_updateEnabled; }
    // The folder as the host gave it, the downloaded database and the staging folder (with a
    // trailing separator); the last two are empty while the update is disabled.
    QString downloadFolder() const { return m_downloadFolder; }
    QString installedPath() const { return m_installedPath; }
    QString stagingPath() const { return m_staging.path(); }

    // Makes the staging folder before a worker starts; when it cannot, warns and disables the update.
    bool prepareStaging();
    bool stagingPrepared() const { return m_staging.isPrepared(); }

    // The staged file and digest are the worker's while it lives; release() keeps them before the
    // worker is destroyed.
    void follow(const UpdateIconDb *worker) { m_worker = worker; }
    void release();
    QString stagedPath() const;
    bool hasStagedFile() const;

    // True when the staged file is an icon database, has the digest the feed gave (if any) and is not
    // older in either number than installed (when given); otherwise warns and returns false.
    // readStaged is asked for the staged file's numbers only when installed is given.
    bool accepts(const char *caller, const IconDbVersions *installed, const VersionReader &readStaged) const;
    // Copies the staged file over the downloaded database; on failure warns, and the old file stays.
    bool install(const char *caller) const;
    // Removes what the download put in the staging folder, and the folder if it was made for it.
    void clearStaging();

private:
    QByteArray stagedSha256() const;

    QString m_downloadFolder;
    QString m_installedPath;
    bool m_updateEnabled = false;
    StagingFolder m_staging;
    const UpdateIconDb *m_worker = nullptr;
    QString m_stagedPath;
    QByteArray m_stagedSha256;
};
