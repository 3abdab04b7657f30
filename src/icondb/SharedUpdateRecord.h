// SPDX-License-Identifier: MIT
#pragma once

#include "UpdateRecord.h"

#include <QString>

#include <functional>

// The update record file that the instances and host processes on one download folder share. It is
// read whole at any time (it is only ever renamed into place complete), and changed only under the
// folder's claim, read again just before each write, so that what others wrote meanwhile stays.
class SharedUpdateRecord
{
public:
    SharedUpdateRecord() = default;
    // recordPath: the record file; folderClaimPath: the folder's claim, waited for at most claimWaitMs.
    SharedUpdateRecord(const QString &recordPath, const QString &folderClaimPath, int claimWaitMs);

    // Empty when there is none, or it cannot be read.
    UpdateRecord read() const;
    // The same; an installed offer counts only while the downloaded database is there.
    UpdateRecord load(bool downloadedDbExists) const;
    // Reads the record again under the claim, changes it and writes it, unless nothing changed.
    void update(const std::function<void(UpdateRecord &)> &change) const;

private:
    QString m_path;
    QString m_claimPath;
    int m_claimWaitMs = 0;
};
