// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

// Finds the picture folders that no one needs any more and removes what the library put in them.
class StalePictureFolders
{
public:
    // Whether an instance of this process uses the folder at that path.
    using InUse = std::function<bool(const QString &path)>;

    // Records in the folder that it was used now (the modification time of a marker file).
    static void markUsed(const QString &folder);
    // Of the picture folders in cacheFolder (PictureKey's names) that are neither in use here nor
    // claimed by a living process (PictureFolderClaim), keeps the most recently used one and empties the
    // others of the library's files (pictures, the temporary files of unfinished writes, the marker,
    // the claims of dead holders), removing each folder once it is empty. Any other file or folder
    // stays, and so does the folder that holds it.
    static void sweep(const QString &cacheFolder, const InUse &inUse);
    // The marker's name inside a picture folder.
    static QString markerName();
};
