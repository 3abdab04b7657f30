#include "PluginPaths.h"

QStringList PluginPaths::forAppDir(const char *appDir)
{
    const QString root = QString::fromLatin1(appDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return {root, QStringLiteral("%1plugins").arg(root), QStringLiteral("%1sqldrivers").arg(root)};
}
