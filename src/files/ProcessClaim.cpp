// SPDX-License-Identifier: MIT
#include "ProcessClaim.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {
std::unique_ptr<QLockFile> makeLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    // 0: never stale by age, only when its process is gone.
    lock->setStaleLockTime(0);
    return lock;
}
}

ProcessClaim::ProcessClaim(const QString &lockPath) : m_path(lockPath), m_lock(makeLock(lockPath)) { }

ProcessClaim::~ProcessClaim()
{
    release();
}

bool ProcessClaim::tryClaim(int timeoutMs)
{
    if (!m_held)
        m_held = m_lock->tryLock(timeoutMs);
    return m_held;
}

void ProcessClaim::release()
{
    if (!m_held)
        return;
    m_held = false;
    // Someone removed the claim's file, or its folder (a host of an earlier version sweeping it).
    // Qt would warn, outside the library's category, that it cannot remove it: an empty file put
    // back goes quietly; where not even that can be made, the claim is let go without unlocking.
    if (!QFileInfo::exists(m_path)) {
        QFile stub(m_path);
        if (!stub.open(QIODevice::WriteOnly)) {
            m_lock.release();
            m_lock = makeLock(m_path);
            return;
        }
    }
    m_lock->unlock();
}

bool ProcessClaim::isClaimed(const QString &lockPath)
{
    const std::unique_ptr<QLockFile> probe = makeLock(lockPath);
    if (!probe->tryLock(0))
        return true;
    probe->unlock();
    return false;
}
