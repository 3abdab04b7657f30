// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb check": tells for every icon of a database or a folder of SVG files how the library will draw it.
class CheckCommand
{
public:
    // Runs the command on the full argument list (program name, "check", DB or folder); prints one line
    // per problem and a summary. Returns 0 when no icon will be blank, 1 when one will or the input
    // cannot be read, 2 for a malformed command line.
    static int run(const QStringList &arguments);
};
