// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb check": tells for every icon of a database or a folder of SVG files how the library will draw it.
class CheckCommand
{
public:
    // Runs the command on the full argument list (program name, "check", DB or folder); prints a block
    // per icon with findings and a summary, or with --format=tsv one line per finding. Returns 1 when an
    // icon will be blank (with --strict: on any finding), the input cannot be read or the sheet cannot be
    // written, 0 otherwise, 2 for a malformed command line.
    static int run(const QStringList &arguments);
};
