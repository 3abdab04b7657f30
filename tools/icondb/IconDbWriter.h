// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbContent.h"

#include <QString>

// Writes icon database files: the three tables and PRAGMA user_version.
class IconDbWriter
{
public:
    // Writes a new file at path, replacing any file there. The database is built under a temporary
    // name beside the target and renamed over it, so a failure never leaves a partial file and an
    // old file stays until the new one is complete.
    static bool write(const QString &path, const IconDbContent &content, QString *error);
};
