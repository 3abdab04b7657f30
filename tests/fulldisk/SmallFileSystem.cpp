// SPDX-License-Identifier: MIT
#include "SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#ifdef Q_OS_LINUX
#  include <sched.h>
#  include <sys/mount.h>
#  include <unistd.h>

#  include <cerrno>
#  include <cstring>
#endif

namespace {
// Shared by every instance: empty means mounting may be tried, other text is the reason it may
// not. It starts non-empty, so a constructor that runs before enterPrivateMountNamespace() reports
// an error instead of mounting.
QString s_unavailable = QStringLiteral("the private mount namespace was not set up");

// Reads errno, so it must run straight after the failed call.
QString systemError(const char *call)
{
#ifdef Q_OS_LINUX
    return QStringLiteral("%1: %2").arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
#else
    return QLatin1String(call);
#endif
}
}

QString SmallFileSystem::enterPrivateMountNamespace()
{
#ifdef Q_OS_LINUX
    // The order matters: a new namespace can still share mount events with its parent, so "/" is
    // made private recursively before any tmpfs is mounted.
    if (geteuid() != 0)
        s_unavailable = QStringLiteral("mounting a small file system needs root");
    else if (unshare(CLONE_NEWNS) != 0)
        s_unavailable = systemError("unshare(CLONE_NEWNS)");
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        s_unavailable = systemError("making mounts private");
    else
        s_unavailable.clear();
#else
    s_unavailable = QStringLiteral("mount namespaces are Linux only");
#endif
    return s_unavailable;
}

QString SmallFileSystem::unavailableReason()
{
    return s_unavailable;
}

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    // mount() needs an existing directory to mount on.
    QDir(m_root.path()).mkdir(QStringLiteral("fs"));
#ifdef Q_OS_LINUX
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (!s_unavailable.isEmpty())
        m_error = s_unavailable;
    else if (!m_root.isValid())
        m_error = QStringLiteral("no temporary folder");
    else if (mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0, options.constData()) != 0)
        m_error = systemError("mount tmpfs");
    else
        m_mounted = true;
#else
    Q_UNUSED(bytes)
    m_error = s_unavailable;
#endif
}

SmallFileSystem::~SmallFileSystem()
{
#ifdef Q_OS_LINUX
    // The lazy unmount works even with files still open, and runs before m_root's destructor
    // deletes the folder.
    if (m_mounted)
        umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
#endif
}

QString SmallFileSystem::path() const
{
    return m_root.filePath(QStringLiteral("fs"));
}

bool SmallFileSystem::fill(const QString &name, qint64 leaveBytes)
{
    QFile filler(QDir(path()).filePath(name));
    // Unbuffered, so a full disk shows up in write() itself.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, '\0');
    while (filler.write(block) == block.size()) { }
    // With 200 KiB written and 96 KiB to leave, the file shrinks to 104 KiB; a larger leaveBytes
    // empties it.
    return filler.resize(qMax<qint64>(0, filler.size() - leaveBytes));
}

qint64 SmallFileSystem::freeBytes() const
{
    return QStorageInfo(path()).bytesAvailable();
}
