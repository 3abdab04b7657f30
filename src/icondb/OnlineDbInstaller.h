// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Puts a downloaded icon database in place of the one in the download folder.
class OnlineDbInstaller
{
public:
    // Replaces target with a copy of staged. The copy is written beside target and renamed over
    // it once the copy is complete (CheckedSaveFile), so target holds either the old or the new file
    // at every moment. Returns false, with the reason, and logs a warning when the copy fails;
    // target is then unchanged.
    static bool install(const QString &staged, const QString &target, QString *reason);
};
