#include "CheckedSaveFile.h"

#include <QFile>

namespace {
const qint64 kChunkSize = 256 * 1024;
}

CheckedSaveFile::CheckedSaveFile(const QString &path) : m_file(path) {}

bool CheckedSaveFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    CheckedSaveFile file(path);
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
    return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || fail(QStringLiteral("cannot create"));
}

bool CheckedSaveFile::append(const QByteArray &bytes)
{
    if (m_file.write(bytes) != bytes.size())
        return fail(QStringLiteral("cannot write"));
    m_written += bytes.size();
    return true;
}

bool CheckedSaveFile::appendAll(QFile &source)
{
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunkSize);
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
        return fail(QStringLiteral("cannot flush"));
    const qint64 onDisk = m_file.size();
    if (onDisk != m_written) {
        m_file.cancelWriting();
        m_error = QStringLiteral("the temporary file of %1 holds %2 of %3 bytes").arg(m_file.fileName()).arg(onDisk).arg(m_written);
        return false;
    }
    return m_file.commit() || fail(QStringLiteral("cannot replace"));
}

bool CheckedSaveFile::fail(const QString &step)
{
    m_error = QStringLiteral("%1 %2: %3").arg(step, m_file.fileName(), m_file.errorString());
    m_file.cancelWriting();
    return false;
}
