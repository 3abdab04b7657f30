// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// The plug-in search path of the process for the host's application folder.
class PluginPaths
{
public:
    // The roots inside appDir (HostAppFolder; none when it does not serve), followed by those of
    // keptPaths that are not among them, in their order.
    static QStringList forAppDir(const QString &appDir, const QStringList &keptPaths = {});
};
