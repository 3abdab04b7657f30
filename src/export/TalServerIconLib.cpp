#include "TalServerIconLib.h"

#include "IconCacheName.h"
#include "LibraryApplication.h"
#include "NativePath.h"
#include "PluginPaths.h"
#include "ProcessState.h"
#include "TalCServerIconDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstring>
#include <string>

namespace {

QString dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString fromUtf8OrEmpty(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The per-user data folder may itself be missing (a fresh account), so the whole path is made.
void makeFolder(const QString &folder)
{
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
}

void setUpIconDir()
{
    const QString company = nativePathJoin(dataLocation(), QStringLiteral("Zandrel"));
    makeFolder(company);
    const QString iconDir = nativePathJoin(company, QStringLiteral("NASIcon"));
    makeFolder(iconDir);
    setIconDir(iconDir);
}

void copyAnswer(const QString &answer, char *pathOut)
{
    if (!pathOut)
        return;
    const std::string bytes = answer.toStdString();
    std::memcpy(pathOut, bytes.c_str(), bytes.size() + 1);
}

TalCServerIconDB *instanceOf(TalIconLibHandle handle)
{
    return reinterpret_cast<TalCServerIconDB *>(handle);
}

}

extern "C" {

TalIconLibHandle InitialIconLibDll(const char *appDir, const char *downloadDir, int iconStyle,
                                   const char *updateUrl, int updateHostType)
{
    LibraryApplication::acquire();
    QCoreApplication::setLibraryPaths(PluginPaths::forAppDir(appDir ? appDir : ""));
    setUpIconDir();
    auto *instance = new TalCServerIconDB(fromUtf8OrEmpty(appDir), fromUtf8OrEmpty(downloadDir), iconStyle,
                                          fromUtf8OrEmpty(updateUrl), updateHostType);
    return reinterpret_cast<TalIconLibHandle>(instance);
}

void GetImagePath(TalIconLibHandle handle, const char *model, int width, int height, char *pathOut)
{
    ensureIconDir(nativePathJoin(nativePathJoin(dataLocation(), QStringLiteral("Zandrel")),
                                 QStringLiteral("NASIcon"))
                  + QDir::separator());
    if (!handle)
        return;
    const QString modelName = fromUtf8OrEmpty(model);
    const QString fileName = IconCacheName::fileName(modelName, width, height);
    const QString path = nativePathJoin(g_iconDir, fileName);
    if (QFile::exists(path)) {
        copyAnswer(path, pathOut);
        return;
    }
    bool own;
    {
        QMutexLocker locker(&g_iconMutex);
        own = instanceOf(handle)->getIconPngPath(modelName, width, height, g_iconDir, fileName);
    }
    copyAnswer(own ? path : nativePathJoin(g_iconDir, QStringLiteral("default_nas.png")), pathOut);
}

void UninitialIconLibDll(TalIconLibHandle handle)
{
    if (!handle)
        return;
    delete instanceOf(handle);
    LibraryApplication::release();
}

int SimpleTest(void)
{
    return 1;
}

}
