// SPDX-License-Identifier: MIT
#include "TalServerIconLib.h"

#include "CInterfaceBarrier.h"
#include "CacheNames.h"
#include "CachePathBuffer.h"
#include "CachedPicture.h"
#include "IconCacheName.h"
#include "IconLibLog.h"
#include "LeftoverTempFiles.h"
#include "LibraryApplication.h"
#include "LibraryUse.h"
#include "NativePath.h"
#include "PluginPaths.h"
#include "ProcessState.h"
#include "TalCServerIconDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstring>

namespace {

// Qt writes its paths with forward slashes; a Windows host gets backslashes throughout.
QString dataLocation()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString fromUtf8OrEmpty(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The per-user data folder may itself be missing (a fresh account), so the whole path is made.
void makeFolder(const QString &folder)
{
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        qCWarning(lcIconLib).noquote() << "icon cache folder" << folder << "cannot be created: no icon can be cached";
}

// The per-user icon cache folder, without a trailing separator.
QString iconCacheFolder()
{
    return nativePathJoin(nativePathJoin(dataLocation(), QLatin1String(CacheNames::kVendorFolder)),
                          QLatin1String(CacheNames::kIconFolder));
}

// The cache folder a request uses when no instance has set one, with a trailing separator.
QString requestIconDir()
{
    return iconCacheFolder() + QDir::separator();
}

void setUpIconDir()
{
    const QString iconDir = iconCacheFolder();
    makeFolder(iconDir);
    setIconDir(iconDir);
}

void copyAnswer(const QString &answer, char *pathOut)
{
    if (!pathOut)
        return;
    // QByteArray rather than std::string: a build that does not inline std::string's constructor
    // (sanitizer builds, -O1) would otherwise export its template instance from the library.
    const QByteArray bytes = answer.toUtf8();
    std::memcpy(pathOut, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
}

TalCServerIconDB *instanceOf(TalIconLibHandle handle)
{
    return reinterpret_cast<TalCServerIconDB *>(handle);
}

// Set while this thread renders. A render that waits for a download runs an event loop, and a Qt
// host may call GetImagePath again from an event handler on the same thread; the render mutex is
// not recursive, so such a call gets the default picture instead of a deadlock.
thread_local bool t_rendering = false;

// The database work and the update step run under the render mutex; the drawing after it.
bool render(TalCServerIconDB *instance, const QString &model, int width, int height, const QString &fileName)
{
    PictureJob job = PictureJob::answered(false);
    {
        const std::lock_guard<std::mutex> locker(g_iconMutex);
        t_rendering = true;
        try {
            job = instance->planIconPng(model, width, height, g_iconDir, fileName);
        } catch (...) {
            t_rendering = false;
            throw;
        }
        t_rendering = false;
    }
    return job.run();
}

QString defaultAnswer()
{
    return nativePathJoin(g_iconDir, QLatin1String(CacheNames::kDefaultPicture));
}

// After a failure the answer is the default picture; when even its path cannot be made, an empty one.
void answerDefault(TalIconLibHandle handle, char *pathOut) noexcept
{
    if (!handle || !pathOut)
        return;
    try {
        copyAnswer(defaultAnswer(), pathOut);
    } catch (...) {
        *pathOut = '\0';
    }
}

}

extern "C" {

TalIconLibHandle InitialIconLibDll(const char *appDir, const char *downloadDir, int iconStyle, const char *updateUrl,
                                   int updateHostType)
try {
    LibraryUse use;
    // Only a host with an application object of its own has plug-in folders of its own; without
    // one, the search path holds Qt's defaults, which are not the host's.
    const QStringList hostPaths =
            LibraryApplication::ownsApplication() ? QStringList() : QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths(PluginPaths::forAppDir(fromUtf8OrEmpty(appDir), hostPaths));
    setUpIconDir();
    LeftoverTempFiles::removeIn(iconCacheFolder(), QStringLiteral("*.png"));
    TalCServerIconDB *instance = nullptr;
    LibraryApplication::run([&] {
        instance = new TalCServerIconDB(fromUtf8OrEmpty(appDir), fromUtf8OrEmpty(downloadDir),
                                        static_cast<IconStyle>(iconStyle), fromUtf8OrEmpty(updateUrl), updateHostType);
    });
    use.keep();
    return reinterpret_cast<TalIconLibHandle>(instance);
} catch (...) {
    CInterfaceBarrier::warnFailed("InitialIconLibDll", "no instance made, NULL returned");
    return nullptr;
}

void GetImagePath(TalIconLibHandle handle, const char *model, int width, int height, char *pathOut)
try {
    ensureIconDir(&requestIconDir);
    if (!handle)
        return;
    CachePathBuffer hit;
    if (hit.build(iconDirPrefix(), model, width, height) && CachedPicture::isUsable(hit.path())) {
        hit.copyTo(pathOut);
        return;
    }
    const QString modelName = fromUtf8OrEmpty(model);
    const QString fileName = IconCacheName::fileName(modelName, width, height);
    const QString path = nativePathJoin(g_iconDir, fileName);
    if (CachedPicture::isUsable(path)) {
        copyAnswer(path, pathOut);
        return;
    }
    const bool own = !t_rendering && render(instanceOf(handle), modelName, width, height, fileName);
    copyAnswer(own ? path : defaultAnswer(), pathOut);
} catch (...) {
    CInterfaceBarrier::warnFailed("GetImagePath", "answered with the default picture");
    answerDefault(handle, pathOut);
}

void UninitialIconLibDll(TalIconLibHandle handle)
try {
    if (!handle)
        return;
    LibraryApplication::run([handle] { delete instanceOf(handle); });
    LibraryApplication::release();
} catch (...) {
    CInterfaceBarrier::warnFailed("UninitialIconLibDll", "the instance may not have been released");
}

int SimpleTest(void)
{
    return 1;
}
}
