// SPDX-License-Identifier: MIT
#include "PictureFolders.h"

#include "CacheNames.h"
#include "IconLibLog.h"
#include "LeftoverTempFiles.h"
#include "PictureFolderClaim.h"
#include "PictureKey.h"
#include "ProcessClaim.h"
#include "StalePictureFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <map>
#include <memory>
#include <mutex>

namespace {
// Held, in the cache folder, while a process claims a folder or sweeps: no folder is removed between
// another process's look at its claims and its taking one, and no unfinished write of another
// process is taken for a leftover.
const QLatin1String kSweepLockName("sweep.lock");
// A sweep takes milliseconds; a process that cannot have the lock for this long claims without it
// and leaves the sweep to a later start.
constexpr int kSweepLockWaitMs = 5000;

struct Folder
{
    int users = 0;
    std::unique_ptr<PictureFolderClaim> claim;
};

std::mutex g_foldersLock;
// The folders the instances of this process use, by path, under g_foldersLock.
std::map<QString, Folder> g_folders;

QString folderPath(const QString &cacheFolder, const QString &name)
{
    return cacheFolder + QDir::separator() + name;
}

// One spelling per folder, whichever separators a path was written with.
QString keyOf(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

void claim(const QString &path, Folder &folder)
{
    if (!folder.claim)
        folder.claim = std::make_unique<PictureFolderClaim>(path);
    if (!folder.claim->take())
        qCWarning(lcIconLib).noquote() << "picture folder" << path
                                       << "cannot be claimed: another host process may remove its pictures";
}
}

QString PictureFolders::cacheFolder()
{
    // Qt writes its paths with forward slashes; a Windows host gets backslashes throughout.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir::toNativeSeparators(data + QLatin1Char('/') + QLatin1String(CacheNames::kVendorFolder)
                                    + QLatin1Char('/') + QLatin1String(CacheNames::kIconFolder));
}

void PictureFolders::acquire(const QString &cacheFolder, const QString &name)
{
    const QString path = folderPath(cacheFolder, name);
    ProcessClaim sweepLock(folderPath(cacheFolder, kSweepLockName));
    // The per-user data folder may itself be missing (a fresh account), so the whole path is made.
    const bool alone = QDir().mkpath(cacheFolder) && sweepLock.tryClaim(kSweepLockWaitMs);
    if (!QDir().mkpath(path)) {
        qCWarning(lcIconLib).noquote() << "icon cache folder" << path << "cannot be created: no icon can be cached";
        return;
    }
    if (!alone)
        qCDebug(lcIconLib).noquote() << "another process keeps the icon cache busy: stale folders stay for now";
    StalePictureFolders::markUsed(path);
    const std::lock_guard<std::mutex> locker(g_foldersLock);
    Folder &folder = g_folders[keyOf(path)];
    if (folder.users++ == 0) {
        claim(path, folder);
        if (alone && !PictureFolderClaim::isClaimed(path, folder.claim->fileName()))
            LeftoverTempFiles::removeAllIn(path, QStringLiteral("*.png"));
    }
    if (alone) {
        StalePictureFolders::sweep(cacheFolder,
                                   [](const QString &candidate) { return g_folders.count(keyOf(candidate)) > 0; });
    }
}

void PictureFolders::release(const QString &cacheFolder, const QString &name)
{
    const QString path = folderPath(cacheFolder, name);
    const std::lock_guard<std::mutex> locker(g_foldersLock);
    const auto folder = g_folders.find(keyOf(path));
    if (folder == g_folders.end() || --folder->second.users > 0)
        return;
    // Marked before the claim goes, so that a sweep that finds the folder unclaimed sees it as used now.
    StalePictureFolders::markUsed(path);
    g_folders.erase(folder);
}

bool PictureFolders::remake(const QString &folder)
{
    if (!PictureKey::isFolderName(QFileInfo(folder).fileName()) || !QDir().mkpath(folder))
        return false;
    const std::lock_guard<std::mutex> locker(g_foldersLock);
    const auto used = g_folders.find(keyOf(folder));
    if (used != g_folders.end())
        claim(QDir::toNativeSeparators(folder), used->second);
    return true;
}
