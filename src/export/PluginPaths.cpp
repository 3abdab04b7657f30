// SPDX-License-Identifier: MIT
#include "PluginPaths.h"

QStringList PluginPaths::forAppDir(const QString &appDir, const QStringList &keptPaths)
{
    const QString root = QString(appDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList paths{root, QStringLiteral("%1plugins").arg(root), QStringLiteral("%1sqldrivers").arg(root)};
    for (const QString &path : keptPaths) {
        if (!paths.contains(path))
            paths << path;
    }
    return paths;
}
