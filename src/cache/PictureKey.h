// SPDX-License-Identifier: MIT
#pragma once

#include "IconStyle.h"

#include <QString>

// What determines the pixels of the pictures an instance draws: the style they are drawn in and the
// database they are drawn from (its file, version, style version and the colour row of the style).
// Pictures of different keys lie in different folders, so none is ever answered for another key.
struct PictureKey
{
    IconStyle style = IconStyle::Dark;
    QString styleColour;
    QString dbFile;  // empty while no database is in use
    int dbVersion = 0;
    int styleVersion = 0;

    // "light-" or "dark-" followed by 16 hex digits of a digest of the rest: the picture folder's name.
    QString folderName() const;
    // True for the names folderName() gives: the only folders of the cache the library ever removes.
    static bool isFolderName(const QString &name);
};
