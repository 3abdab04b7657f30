// SPDX-License-Identifier: MIT
#include "ProcessClaim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>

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
    // back goes quietly, and so do the folders made again for it.
    QStringList made;
    if (!QFileInfo::exists(m_path)) {
        for (QString folder = QFileInfo(m_path).absolutePath(); !QFileInfo::exists(folder);
             folder = QFileInfo(folder).absolutePath())
            made.append(folder);
        if (!made.isEmpty())
            QDir().mkpath(made.constFirst());
        QFile(m_path).open(QIODevice::WriteOnly);
    }
    m_lock->unlock();
    for (const QString &folder : made)
        QDir().rmdir(folder);
}

bool ProcessClaim::isClaimed(const QString &lockPath)
{
    const std::unique_ptr<QLockFile> probe = makeLock(lockPath);
    if (!probe->tryLock(0))
        return true;
    probe->unlock();
    return false;
}
