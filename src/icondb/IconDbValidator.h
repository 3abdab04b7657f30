// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Tells whether a file is an icon database that may replace the one in use.
class IconDbValidator
{
public:
    // True when the file opens as SQLite, passes SQLite's quick integrity check and holds the
    // tables ModelIconTable and IconImageTable; otherwise false, with the reason in *reason.
    static bool isIconDatabase(const QString &path, QString *reason);
};
