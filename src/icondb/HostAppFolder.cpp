// SPDX-License-Identifier: MIT
#include "HostAppFolder.h"

#include "IconDbNames.h"
#include "NativePath.h"

#include <QFileInfo>

namespace {
// Gives the first reason against the folder; an empty result is what isUsable() takes as approval.
QString folderProblem(const QString &appDir)
{
    if (appDir.isEmpty())
        return QStringLiteral("no application folder given");
    if (!isFullyQualifiedPath(appDir))
        return QStringLiteral("application folder \"%1\" is not an absolute path").arg(appDir);
    if (!QFileInfo(appDir).isDir())
        return QStringLiteral("application folder \"%1\" is not an existing folder").arg(appDir);
    return QString();
}

bool endsInSeparator(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}
}

// The folder is checked once, here: later changes on disk do not alter isUsable().
HostAppFolder::HostAppFolder(const QString &appDir) : m_appDir(appDir), m_problem(folderProblem(appDir)) { }

QString HostAppFolder::shippedDbPath() const
{
    if (!isUsable())
        return QString();
    // nativePathJoin() adds a separator in every case, so "C:\app\" would otherwise get two in a
    // row.
    if (endsInSeparator(m_appDir))
        return m_appDir + IconDbNames::kShippedDbFile;
    return nativePathJoin(m_appDir, IconDbNames::kShippedDbFile);
}

QStringList HostAppFolder::pluginRoots() const
{
    return isUsable() ? pluginRootsOf(m_appDir) : QStringList();
}

QStringList HostAppFolder::pluginRootsOf(const QString &appDir)
{
    // "C:\app" gives "C:/app/", "C:/app/plugins" and "C:/app/sqldrivers"; the slash added below
    // lets the subfolder names be appended directly.
    QString root = QString(appDir).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return {root, root + QLatin1String("plugins"), root + QLatin1String("sqldrivers")};
}
