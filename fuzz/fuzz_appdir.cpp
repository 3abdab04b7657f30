// SPDX-License-Identifier: MIT
// Application folders as a host may hand them over, through the rule of what they give: the plug-in
// search path and the shipped database's path. An input is one byte that chooses how the folder is
// named (as written, after the process's application folder, or after the file system's root) and
// the rest, cut at the first zero byte, as UTF-8. A folder that serves must be absolute and exist,
// and give its three roots inside it, before the host's, and a database path directly in it; any
// other folder gives nothing but the host's plug-in folders.
#include "FuzzFolder.h"
#include "HostAppFolder.h"
#include "PluginPaths.h"

#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
QString named(uint8_t how, const QString &text)
{
    switch (how % 3) {
    case 0:
        return text;
    case 1:
        return FuzzFolder::instance().appDir() + text;
    default:
        return QDir::rootPath() + text;
    }
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkUsable(const QString &appDir, const HostAppFolder &folder, const QStringList &paths, const QStringList &host)
{
    check(QDir::isAbsolutePath(appDir) && QFileInfo(appDir).isDir());
    QString root = QString(appDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    QStringList expected{root, root + QStringLiteral("plugins"), root + QStringLiteral("sqldrivers")};
    for (const QString &path : host) {
        if (!expected.contains(path))
            expected << path;
    }
    check(paths == expected);
    const QFileInfo database(folder.shippedDbPath());
    check(database.fileName() == QLatin1String("deviceicon.db"));
    check(QDir(database.path()) == QDir(appDir));
    // One separator between folder and name, the host's own or an added one, never a second.
    const QString added = folder.shippedDbPath().mid(appDir.size());
    const bool endsInSeparator = appDir.endsWith(QLatin1Char('/')) || appDir.endsWith(QLatin1Char('\\'));
    check(added == (endsInSeparator ? database.fileName() : QDir::separator() + database.fileName()));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const QString appDir = named(data[0], QString::fromUtf8(text.c_str()));
    const QStringList host{QStringLiteral("/usr/lib/qt5/plugins"), FuzzFolder::instance().appDir()};
    const HostAppFolder folder(appDir);
    const QStringList paths = PluginPaths::forAppDir(appDir, host);
    if (folder.isUsable()) {
        checkUsable(appDir, folder, paths, host);
        return 0;
    }
    check(!folder.problem().isEmpty());
    check(paths == host);
    check(folder.shippedDbPath().isEmpty() && folder.pluginRoots().isEmpty());
    return 0;
}
