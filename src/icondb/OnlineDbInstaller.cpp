// SPDX-License-Identifier: MIT
#include "OnlineDbInstaller.h"

#include "CheckedSaveFile.h"

// Passes the copy to CheckedSaveFile and hands back its result and reason.
bool OnlineDbInstaller::install(const QString &staged, const QString &target, QString *reason)
{
    return CheckedSaveFile::copy(staged, target, reason);
}
