/*
 * Writes bytes or a copied file through QSaveFile, so that the target changes only at the final
 * commit. Both static entry points chain open, append and commit with &&: the first failing step
 * stops the rest and leaves its message in m_error. m_written sums the bytes accepted, for commit
 * to compare with the size on disk.
 */
#include "CheckedSaveFile.h"

#include <QFile>

namespace {
const qint64 kChunkSize = 256 * 1024;
}

CheckedSaveFile::CheckedSaveFile(const QString &path) : m_file(path) {}

bool CheckedSaveFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    CheckedSaveFile file(path);
    // On success m_error is still empty, so the caller's *error is cleared.
    const bool written = file.open() && file.append(bytes) && file.commit();
    *error = file.m_error;
    return written;
}

bool CheckedSaveFile::copy(const QString &source, const QString &target, QString *error)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(source, input.errorString());
        return false;
    }
    CheckedSaveFile file(target);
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
        // Zero counts as a failure too, since a write that makes no progress would keep this loop
        // running for ever.
        if (written <= 0)
            return fail(QStringLiteral("write failed"));
        done += written;
        m_written += written;
    }
    return true;
}

bool CheckedSaveFile::appendAll(QFile &source)
{
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunkSize);
        // atEnd() has just promised more data, so an empty chunk means the read failed. The reason
        // lies in source, while fail() would report the error of m_file.
        if (chunk.isEmpty()) {
            m_error = QStringLiteral("cannot read %1: %2").arg(source.fileName(), source.errorString());
            m_file.cancelWriting();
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
    // Compared before the rename, while cancelWriting() can still keep the old target.
    const qint64 onDisk = m_file.size();
    if (onDisk != m_written) {
        m_file.cancelWriting();
        m_error = QStringLiteral("the temporary file holds %1 of %2 bytes").arg(onDisk).arg(m_written);
        return false;
    }
    return m_file.commit() || fail(QStringLiteral("cannot put the file in place"));
}

bool CheckedSaveFile::fail(const QString &step)
{
    m_error = QStringLiteral("%1: %2").arg(step, m_file.errorString());
    m_file.cancelWriting();
    return false;
}
