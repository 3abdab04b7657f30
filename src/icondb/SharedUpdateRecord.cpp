// SPDX-License-Identifier: MIT
#include "SharedUpdateRecord.h"

#include "CheckedSaveFile.h"
#include "IconLibLog.h"
#include "ProcessClaim.h"

#include <QDebug>
#include <QFile>

namespace {
// A record is a few hundred bytes; a larger file is read only this far (and then is no record).
const qint64 kMaxRecordBytes = 64 * 1024;
}

SharedUpdateRecord::SharedUpdateRecord(const QString &recordPath, const QString &folderClaimPath, int claimWaitMs)
    : m_path(recordPath),
      m_claimPath(folderClaimPath),
      m_claimWaitMs(claimWaitMs)
{
}

UpdateRecord SharedUpdateRecord::read() const
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return UpdateRecord();
    return UpdateRecord::fromJson(file.read(kMaxRecordBytes));
}

UpdateRecord SharedUpdateRecord::load(bool downloadedDbExists) const
{
    UpdateRecord record = read();
    if (!downloadedDbExists)
        record.dropInstalled();
    return record;
}

// Losing the record costs one more transfer at the next check, so a failed write is no warning.
void SharedUpdateRecord::update(const std::function<void(UpdateRecord &)> &change) const
{
    if (m_path.isEmpty())
        return;
    ProcessClaim folder(m_claimPath);
    if (!folder.tryClaim(m_claimWaitMs)) {
        qCDebug(lcIconLib).noquote() << "update record not written: another process holds" << m_claimPath;
        return;
    }
    UpdateRecord record = read();
    const QByteArray before = record.toJson();
    change(record);
    const QByteArray after = record.toJson();
    // A check that learnt nothing new writes nothing.
    if (after == before)
        return;
    QString error;
    CheckedSaveFile::write(m_path, after, &error);
}
