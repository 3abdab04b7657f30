// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The icondb tool's commands: one entry each, for dispatch and for the tool's --help.
struct Command
{
    const char *name;
    QString summary;  // one line for icondb --help
    int (*run)(const QStringList &arguments);
    // Draws text, which needs a QGuiApplication; the others draw as hosts without Qt do.
    bool drawsText;
};

namespace Commands {

const QVector<Command> &all();
// Null when there is no such command.
const Command *find(const char *name);
// What icondb --help prints.
QString help();

}
