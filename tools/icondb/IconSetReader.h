// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbContent.h"

#include <QString>

// Reads the icons (and models) that "icondb check" and "icondb sheet" look at.
class IconSetReader
{
public:
    // The models and icons of an icon database file, sorted by name; fails with error when the file is
    // not an icon database (IconDbValidator).
    static bool readDatabase(const QString &path, IconDbContent *content, QString *error);
    // Every NAME.svg file of a folder as icon NAME, sorted, as they are (also when not well-formed);
    // no models (withModelTable false).
    static bool readFolder(const QString &path, IconDbContent *content, QString *error);
};
