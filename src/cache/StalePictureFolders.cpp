// SPDX-License-Identifier: MIT
#include "StalePictureFolders.h"

#include "IconCacheName.h"
#include "LeftoverTempFiles.h"
#include "PictureFolderClaim.h"
#include "PictureKey.h"
#include "ProcessClaim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

struct Candidate
{
    QString path;
    QDateTime lastUsed;
};

QDateTime lastUsed(const QString &folder)
{
    const QFileInfo marker(folder + QDir::separator() + StalePictureFolders::markerName());
    return marker.exists() ? marker.lastModified() : QFileInfo(folder).lastModified();
}

// The marker, a picture, or the temporary file an unfinished write of a picture leaves beside it.
bool isLibraryFile(const QString &name)
{
    return name == StalePictureFolders::markerName() || IconCacheName::isPictureName(name)
            || IconCacheName::isPictureName(LeftoverTempFiles::targetOf(name));
}

// A claim taken since the folder was found unclaimed stays, and so does its folder; probing one of a
// dead holder removes it.
void empty(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (PictureFolderClaim::isClaimName(name))
            ProcessClaim::isClaimed(dir.filePath(name));
        else if (isLibraryFile(name))
            dir.remove(name);
    }
    QDir().rmdir(folder);
}

}

QString StalePictureFolders::markerName()
{
    return QStringLiteral("last-used");
}

// Opened without truncating, and never through a link: a marker that is a link to another file would
// otherwise empty that file or change its time.
void StalePictureFolders::markUsed(const QString &folder)
{
    const QString path = folder + QDir::separator() + markerName();
    if (QFileInfo(path).isSymLink())
        return;
    QFile marker(path);
    if (marker.open(QIODevice::ReadWrite))
        marker.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

void StalePictureFolders::sweep(const QString &cacheFolder, const InUse &inUse)
{
    std::vector<Candidate> unused;
    for (const QString &name : QDir(cacheFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = cacheFolder + QDir::separator() + name;
        if (PictureKey::isFolderName(name) && !inUse(path) && !PictureFolderClaim::isClaimed(path))
            unused.push_back({path, lastUsed(path)});
    }
    if (unused.empty())
        return;
    const auto newest = std::max_element(unused.begin(), unused.end(), [](const Candidate &a, const Candidate &b) {
        return a.lastUsed < b.lastUsed;
    });
    for (auto it = unused.begin(); it != unused.end(); ++it) {
        if (it != newest)
            empty(it->path);
    }
}
