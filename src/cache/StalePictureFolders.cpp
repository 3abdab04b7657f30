// SPDX-License-Identifier: MIT
#include "StalePictureFolders.h"

#include "PictureKey.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// A picture ("NAME_WIDTHxHEIGHT.png") or the temporary file a write leaves beside it (six more characters).
bool isLibraryFile(const QString &name)
{
    static const QRegularExpression picture(QStringLiteral("^.*_-?[0-9]+x-?[0-9]+\\.png(\\.[A-Za-z0-9]{6})?$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return name == StalePictureFolders::markerName() || picture.match(name).hasMatch();
}

void empty(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isLibraryFile(name))
            dir.remove(name);
    }
    QDir().rmdir(folder);
}

}

QString StalePictureFolders::markerName()
{
    return QStringLiteral("last-used");
}

void StalePictureFolders::markUsed(const QString &folder)
{
    QFile marker(folder + QDir::separator() + markerName());
    if (marker.open(QIODevice::WriteOnly))
        marker.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

void StalePictureFolders::sweep(const QString &cacheFolder, const InUse &inUse)
{
    std::vector<Candidate> unused;
    for (const QString &name : QDir(cacheFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = cacheFolder + QDir::separator() + name;
        if (PictureKey::isFolderName(name) && !inUse(path))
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
