// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

class ProcessClaim;

// The folder inside the host's download folder where the update's download lands before it is
// installed. The folder and its name are shared with the host and with other instances, so the
// download is written under a name of the library's own ("iconlib-" and eight hex digits, ".db"),
// claimed through a lock file beside it ("….lock") for as long as the instance lives: no host file
// is ever opened or removed, and two instances never share a staged file. Files of that pattern
// whose lock no running instance holds are a crash's leftovers and go at the next prepare(). The
// folder itself is removed only when the library made it and it is empty again.
class StagingFolder
{
public:
    // path: the folder, with a trailing separator.
    explicit StagingFolder(const QString &path = QString());
    ~StagingFolder();
    StagingFolder(StagingFolder &&other) noexcept;
    StagingFolder &operator=(StagingFolder &&other) noexcept;

    QString path() const { return m_path; }
    // Makes the folder unless it exists, removes leftovers of crashed instances and claims a staged
    // file name; false for a path that is not absolute, a folder that does not exist and cannot be
    // made, or no name that can be claimed (then nothing was made).
    bool prepare();
    bool isPrepared() const { return m_lock != nullptr; }
    // The claimed name of the staged download (not created here); empty before prepare().
    QString stagedFile() const { return m_stagedFile; }
    // Removes the staged file and the SQLite journal, WAL and shared-memory files beside it; the
    // name stays claimed.
    void discardStagedFile();
    // The same, and the claim; then the folder, if prepare() made it and it is empty.
    void clear();

    // True for a name of the library's staging pattern (the staged file, its SQLite companions, its lock).
    static bool isLibraryName(const QString &fileName);

private:
    void removeLeftovers() const;
    bool claimName();

    QString m_path;
    bool m_made = false;
    QString m_stagedFile;
    std::unique_ptr<ProcessClaim> m_lock;
};
