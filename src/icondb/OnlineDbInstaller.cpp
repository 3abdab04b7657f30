// SPDX-License-Identifier: MIT
#include "OnlineDbInstaller.h"

#include "CheckedSaveFile.h"
#include "IconLibLog.h"

bool OnlineDbInstaller::install(const QString &staged, const QString &target, QString *reason)
{
    if (CheckedSaveFile::copy(staged, target, reason))
        return true;
    qCWarning(lcIconLib).noquote() << "downloaded icon database not installed:" << target + QStringLiteral(":")
                                   << *reason;
    return false;
}
