// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb sheet": draws every model of a database in both styles onto one PNG contact sheet.
class SheetCommand
{
public:
    // Runs the command on the full argument list (program name, "sheet", DB, OUT.png, options); needs a
    // QGuiApplication (the labels are text). Returns 0 when the sheet was written, 1 when the database
    // cannot be read or the sheet cannot be written, 2 for a malformed command line.
    static int run(const QStringList &arguments);
};
