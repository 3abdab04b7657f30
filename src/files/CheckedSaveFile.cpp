// SPDX-License-Identifier: MIT
#include "CheckedSaveFile.h"

#include "LeftoverTempFiles.h"

#include <QFile>
#include <QFileInfo>

namespace {
const qint64 kChunkSize = 256 * 1024;
}

CheckedSaveFile::CheckedSaveFile(const QString &path, Durability durability)
    : m_path(path),
      m_durability(durability),
      // QSaveFile names its temporary file by the same rule itself.
      m_synced(path),
      m_unsynced(LeftoverTempFiles::templateFor(path)),
      m_file(durability == Durability::Synced ? static_cast<QFileDevice &>(m_synced) : m_unsynced)
{
}

bool CheckedSaveFile::write(const QString &path, const QByteArray &bytes, QString *error, Durability durability)
{
    CheckedSaveFile file(path, durability);
    if (file.open() && file.append(bytes) && file.commit())
        return true;
    *error = file.m_error;
    // Only once the name proved taken is the file there looked at: each look is a system call (a
    // round trip to the server under Wine), and the usual picture is new. An empty file is what a
    // writer that never finished left; it is replaced, from a new temporary file, since the failed
    // rename took the first one.
    const QFileInfo target(path);
    if (durability == Durability::Synced || !target.exists() || target.size() != 0 || !QFile::remove(path))
        return false;
    CheckedSaveFile again(path, durability);
    const bool written = again.open() && again.append(bytes) && again.commit();
    *error = again.m_error;
    return written;
}

bool CheckedSaveFile::copy(const QString &source, const QString &target, QString *error)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(source, input.errorString());
        return false;
    }
    CheckedSaveFile file(target, Durability::Synced);
    const bool written = file.open() && file.appendAll(input) && file.commit();
    *error = file.m_error;
    return written;
}

bool CheckedSaveFile::open()
{
    return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            || fail(QStringLiteral("cannot create a temporary file"));
}

// A short write is followed by one for the rest, which then fails with the reason (a full disk).
bool CheckedSaveFile::append(const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return fail(QStringLiteral("write failed"));
        done += written;
    }
    return true;
}

bool CheckedSaveFile::appendAll(QFile &source)
{
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunkSize);
        if (chunk.isEmpty()) {
            m_error = QStringLiteral("cannot read %1: %2").arg(source.fileName(), source.errorString());
            discard();
            return false;
        }
        if (!append(chunk))
            return false;
    }
    return true;
}

bool CheckedSaveFile::commit()
{
    if (!m_file.flush())
        return fail(QStringLiteral("flush failed"));
    return putInPlace() || fail(QStringLiteral("cannot put the file in place"));
}

// A rename that does not replace: when another writer put its complete file there first, that one
// is as good as this one.
bool CheckedSaveFile::putInPlace()
{
    if (m_durability == Durability::Synced)
        return m_synced.commit();
#ifndef Q_OS_WIN
    // A temporary file is private to its owner; the picture gets the permissions a saved file has.
    // Windows has no such bits (Qt would only clear a read-only flag the file never had), and the
    // call would cost the miss one more lookup of the file by name.
    m_unsynced.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
#endif
    if (renameUnsynced())
        return true;
    if (QFileInfo(m_path).size() > 0) {
        discard();
        return true;
    }
    return false;
}

// Once renamed, the file is no longer temporary and must outlive m_unsynced.
bool CheckedSaveFile::renameUnsynced()
{
    if (!m_unsynced.rename(m_path))
        return false;
    m_unsynced.setAutoRemove(false);
    return true;
}

bool CheckedSaveFile::fail(const QString &step)
{
    m_error = QStringLiteral("%1: %2").arg(step, m_file.errorString());
    discard();
    return false;
}

// A temporary file that never opened has no name yet, and Qt warns about removing a nameless file.
void CheckedSaveFile::discard()
{
    if (m_durability == Durability::Synced)
        m_synced.cancelWriting();
    else if (!m_unsynced.fileName().isEmpty())
        m_unsynced.remove();
}
