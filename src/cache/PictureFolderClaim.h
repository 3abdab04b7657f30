// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

class ProcessClaim;

// This process's claim on a picture folder while any of its instances answers from it: a lock file in
// the folder named "claim-", 8 hex digits and ".lock", a name of its own, so that any number of
// processes can hold one folder at once. No process removes a folder that a living process claims;
// the claim of a process that died claims nothing and goes with its folder.
class PictureFolderClaim
{
public:
    explicit PictureFolderClaim(const QString &folder);
    ~PictureFolderClaim();
    PictureFolderClaim(const PictureFolderClaim &) = delete;
    PictureFolderClaim &operator=(const PictureFolderClaim &) = delete;

    // Takes the claim under a new name, also again once the folder was made anew; false when no
    // claim can be written there.
    bool take();
    // The name of the claim's file; empty while none is held.
    QString fileName() const;

    static bool isClaimName(const QString &name);
    // Whether a living process (this one included) claims folder by a file other than the one named
    // except. The claims of dead holders found on the way are removed.
    static bool isClaimed(const QString &folder, const QString &except = QString());

private:
    QString m_folder;
    std::unique_ptr<ProcessClaim> m_claim;
};
