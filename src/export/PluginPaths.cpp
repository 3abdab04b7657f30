// SPDX-License-Identifier: MIT
#include "PluginPaths.h"

#include "HostAppFolder.h"

QStringList PluginPaths::forAppDir(const QString &appDir, const QStringList &keptPaths)
{
    QStringList paths = HostAppFolder(appDir).pluginRoots();
    for (const QString &path : keptPaths) {
        // The growing list is searched, so a path repeated within keptPaths is added just once.
        if (!paths.contains(path))
            paths << path;
    }
    return paths;
}
