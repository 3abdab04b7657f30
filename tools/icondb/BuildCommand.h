// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb build": writes an icon database from a model list and a folder of SVG icons.
class BuildCommand
{
public:
    // Runs the command on the full argument list (program name, "build", ...); returns the exit code:
    // 0 when the database was written, 1 when the input was rejected (nothing is written then),
    // 2 for a malformed command line.
    static int run(const QStringList &arguments);
};
