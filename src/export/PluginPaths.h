// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// The plug-in search roots derived from the host's application folder.
class PluginPaths
{
public:
    // appDir with backslashes turned into slashes; the roots are the folder itself, then
    // "<folder>plugins" and "<folder>sqldrivers" (no separator inserted), followed by those of
    // keptPaths that are not among them, in their order.
    static QStringList forAppDir(const QString &appDir, const QStringList &keptPaths = {});
};
