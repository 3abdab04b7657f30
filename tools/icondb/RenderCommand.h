// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb render": one model's picture, drawn and encoded as the library draws it for a host without Qt.
class RenderCommand
{
public:
    // Returns 0 when the picture is written, 1 when the database cannot be read, no picture can be
    // drawn at that size or the file cannot be written, 2 for a malformed command line.
    static int run(const QStringList &arguments);
};
