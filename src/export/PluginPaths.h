#pragma once

#include <QStringList>

// The plug-in search roots derived from the host's application folder.
class PluginPaths
{
public:
    // appDir is read as Latin-1 with backslashes turned into slashes; the roots are the folder
    // itself, then "<folder>plugins" and "<folder>sqldrivers" (no separator inserted).
    static QStringList forAppDir(const char *appDir);
};
