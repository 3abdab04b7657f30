// SPDX-License-Identifier: MIT
#include "TalServerIconLib.h"

#include "CInterfaceBarrier.h"
#include "CachePathBuffer.h"
#include "CachedPicture.h"
#include "IconCacheName.h"
#include "LibraryApplication.h"
#include "LibraryUse.h"
#include "NativePath.h"
#include "PictureFolders.h"
#include "PluginPaths.h"
#include "RenderMutex.h"
#include "TalCServerIconDB.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

namespace {

QString fromUtf8OrEmpty(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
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

// A null model, an empty one or one of white space alone names no model. Decided on the bytes,
// before the hit path: only a name whose first other character is not ASCII is decoded.
bool namesNoModel(const char *model)
{
    if (!model)
        return true;
    const char *c = model;
    while (*c == ' ' || (*c >= '\t' && *c <= '\r'))
        ++c;
    if (*c == '\0')
        return true;
    return static_cast<unsigned char>(*c) >= 0x80 && QString::fromUtf8(c).trimmed().isEmpty();
}

// The database work (and for a model, the update step) runs under the render mutex; the drawing
// after it. The folder is read again under the mutex, where the instance changes the database it
// has in use, so that a picture always lands in the folder of the database it was drawn from;
// *folder is the one used (read once more after planning: the update step may have moved the
// request to a database taken into use), and plan(iconDir) returns what is left to draw.
template <typename Plan> bool render(TalCServerIconDB *instance, const Plan &plan, const PictureFolder **folder)
{
    PictureJob job = PictureJob::answered(false);
    {
        const std::lock_guard<std::mutex> locker(g_iconMutex);
        t_rendering = true;
        try {
            *folder = &instance->pictureFolder();
            job = plan((*folder)->path());
            *folder = &instance->pictureFolder();
        } catch (...) {
            t_rendering = false;
            throw;
        }
        t_rendering = false;
    }
    return job.run();
}

// A miss: the model's own picture, or the default picture of the size asked for. A request the hit
// path could not look up (a model name or a path it does not take) is looked up here first, before
// the render mutex. Planning looks again under it only where the instance has meanwhile moved to
// another folder; a picture another thread draws meanwhile is drawn twice, and either copy stays.
QString missAnswer(TalCServerIconDB *instance, const QString &model, int width, int height, bool lookedUp)
{
    const QString fileName = IconCacheName::fileName(model, width, height);
    const PictureFolder *folder = &instance->pictureFolder();
    const QString lookedIn = folder->path();
    if (!lookedUp && CachedPicture::isUsable(nativePathJoin(lookedIn, fileName)))
        return nativePathJoin(lookedIn, fileName);
    const auto plan = [&](const QString &iconDir) {
        return instance->planIconPng(model, width, height, iconDir, fileName, iconDir == lookedIn);
    };
    const bool own = !t_rendering && render(instance, plan, &folder);
    return nativePathJoin(folder->path(), own ? fileName : IconCacheName::defaultFileName(width, height));
}

// No database knows a request without a model name, nor will a newer one: it gets the default
// picture of the size asked for, and no update step runs for it.
QString namelessAnswer(TalCServerIconDB *instance, int width, int height)
{
    const QString fileName = IconCacheName::defaultFileName(width, height);
    const PictureFolder *folder = &instance->pictureFolder();
    const auto plan = [&](const QString &iconDir) { return instance->planDefaultPng(width, height, iconDir); };
    if (!CachedPicture::isUsable(nativePathJoin(folder->path(), fileName)) && !t_rendering)
        render(instance, plan, &folder);
    return nativePathJoin(folder->path(), fileName);
}

// After a failure the answer is the default picture; when even its path cannot be made, an empty one.
void answerDefault(TalIconLibHandle handle, int width, int height, char *pathOut) noexcept
{
    if (!handle || !pathOut)
        return;
    try {
        copyAnswer(nativePathJoin(instanceOf(handle)->pictureFolder().path(),
                                  IconCacheName::defaultFileName(width, height)),
                   pathOut);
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
    const QString cacheFolder = PictureFolders::cacheFolder();
    TalCServerIconDB *instance = nullptr;
    LibraryApplication::run([&] {
        // Made, set up and destroyed again on the library thread when a step fails.
        std::unique_ptr<TalCServerIconDB> made(
                new TalCServerIconDB(fromUtf8OrEmpty(appDir), fromUtf8OrEmpty(downloadDir),
                                     static_cast<IconStyle>(iconStyle), fromUtf8OrEmpty(updateUrl), updateHostType));
        made->useCacheFolder(cacheFolder);
        instance = made.release();
    });
    use.keep();
    return reinterpret_cast<TalIconLibHandle>(instance);
} catch (...) {
    CInterfaceBarrier::warnFailed("InitialIconLibDll", "no instance made, NULL returned");
    return nullptr;
}

void GetImagePath(TalIconLibHandle handle, const char *model, int width, int height, char *pathOut)
try {
    if (!handle)
        return;
    TalCServerIconDB *instance = instanceOf(handle);
    if (namesNoModel(model)) {
        copyAnswer(namelessAnswer(instance, width, height), pathOut);
        return;
    }
    CachePathBuffer hit;
    const bool lookedUp = hit.build(instance->pictureFolder().prefix(), model, width, height);
    if (lookedUp && CachedPicture::isUsable(hit.path())) {
        if (pathOut)
            hit.copyTo(pathOut);
        return;
    }
    copyAnswer(missAnswer(instance, fromUtf8OrEmpty(model), width, height, lookedUp), pathOut);
} catch (...) {
    CInterfaceBarrier::warnFailed("GetImagePath", "answered with the default picture");
    answerDefault(handle, width, height, pathOut);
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
