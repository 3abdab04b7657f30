// SPDX-License-Identifier: MIT
#include "PictureFolders.h"

#include "CacheNames.h"
#include "IconLibLog.h"
#include "StalePictureFolders.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>

#include <mutex>

namespace {
std::mutex g_foldersLock;
// Users per folder path, under g_foldersLock.
QHash<QString, int> g_users;

QString folderPath(const QString &cacheFolder, const QString &name)
{
    return cacheFolder + QDir::separator() + name;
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
    // The per-user data folder may itself be missing (a fresh account), so the whole path is made.
    if (!QDir().mkpath(path)) {
        qCWarning(lcIconLib).noquote() << "icon cache folder" << path << "cannot be created: no icon can be cached";
        return;
    }
    StalePictureFolders::markUsed(path);
    const std::lock_guard<std::mutex> locker(g_foldersLock);
    ++g_users[path];
    StalePictureFolders::sweep(cacheFolder, [](const QString &candidate) { return g_users.contains(candidate); });
}

void PictureFolders::release(const QString &cacheFolder, const QString &name)
{
    const std::lock_guard<std::mutex> locker(g_foldersLock);
    const auto users = g_users.find(folderPath(cacheFolder, name));
    if (users != g_users.end() && --users.value() <= 0)
        g_users.erase(users);
}
