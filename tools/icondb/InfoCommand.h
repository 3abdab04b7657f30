// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb info": prints what an icon database holds.
class InfoCommand
{
public:
    // Runs the command on the full argument list (program name, "info", DB); returns the exit code:
    // 0 after printing, 1 when the file is missing or no icon database, 2 for a malformed command line.
    static int run(const QStringList &arguments);
};
