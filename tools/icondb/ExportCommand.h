// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb export": writes a database's model list and SVG files into a folder, from which icondb build
// makes a database of the same content.
class ExportCommand
{
public:
    // Returns 0 when everything is written and icondb build will rebuild the same content, 1 when the
    // database cannot be read, a file cannot be written or build would not rebuild it (the reasons are
    // printed), 2 for a malformed command line.
    static int run(const QStringList &arguments);
};
