// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The two numbers of an icon database (PRAGMA user_version and the style table's "version"), and
// the one rule by which one database is newer than another: a higher version, or the same version
// with a higher style version. The download decision, the take-over of a download and the start-up
// choice all use it, so a database downloaded because it is newer is never thrown away as older.
struct IconDbVersions
{
    int version = 0;
    int styleVersion = 0;

    bool isNewerThan(const IconDbVersions &other) const;
    bool operator==(const IconDbVersions &other) const;
    bool operator!=(const IconDbVersions &other) const { return !(*this == other); }
    // "version 7 style 2"
    QString describe() const;

    // The newer of the two by the rule above.
    static IconDbVersions newer(const IconDbVersions &a, const IconDbVersions &b);
    // Reads a file's numbers through a read-only connection of its own; 0 and 0 when the file cannot
    // be opened or holds no numbers.
    static IconDbVersions readFile(const QString &path);
};
