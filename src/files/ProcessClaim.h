// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

class QLockFile;

// A claim that a process holds on something for as long as it lives, such as a folder it answers
// from or a transfer it runs: a lock file that other processes, and other claims of this process,
// can test. A claim whose holder has died is stale whatever its age (a crash leaves its file behind),
// and a living holder's claim never goes stale, however long it is held: the holder's process
// decides, not a time.
class ProcessClaim
{
public:
    explicit ProcessClaim(const QString &lockPath);
    ~ProcessClaim();
    ProcessClaim(const ProcessClaim &) = delete;
    ProcessClaim &operator=(const ProcessClaim &) = delete;

    // Takes the claim, trying for up to timeoutMs (0: once); true once it is held. A stale claim
    // found there is taken over.
    bool tryClaim(int timeoutMs = 0);
    bool isHeld() const { return m_held; }
    // Gives the claim up; its lock file goes.
    void release();
    const QString &path() const { return m_path; }

    // True while a living process (this one included) holds the claim at lockPath. A stale claim
    // found there is removed.
    static bool isClaimed(const QString &lockPath);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};
