// SPDX-License-Identifier: MIT
#include "Commands.h"

#include "BuildCommand.h"
#include "CheckCommand.h"
#include "ExportCommand.h"
#include "FeedCommand.h"
#include "InfoCommand.h"
#include "RenderCommand.h"
#include "SheetCommand.h"

#include <cstring>

namespace Commands {

// Returns the one table that find() searches and help() prints, so a new entry here is enough for
// both. The order of the entries is the order in the help text.
const QVector<Command> &all()
{
    // Built on the first call and kept until the program ends, which is what keeps the pointers
    // handed out by find() valid.
    static const QVector<Command> commands = {
            {"build", QStringLiteral("build a database from a model list and a folder of SVG files"), BuildCommand::run,
             false},
            {"info", QStringLiteral("describe a database"), InfoCommand::run, false},
            {"check",
             QStringLiteral("tell which icons the library draws blank, in other colours or without "
                            "their details"),
             CheckCommand::run, true},
            {"sheet", QStringLiteral("draw every model of a database onto a contact sheet"), SheetCommand::run, true},
            {"render", QStringLiteral("draw one model's picture as the library does"), RenderCommand::run, false},
            {"export", QStringLiteral("write a database's model list and SVG files into a folder"), ExportCommand::run,
             false},
            {"feed", QStringLiteral("write a release feed that offers a database, or check one"), FeedCommand::run,
             false},
    };
    return commands;
}

// Compares whole names, case included, so "Info" or "inf" finds nothing. The name must not be
// null, as strcmp reads it. The result points into the static table and is not the caller's to
// delete.
const Command *find(const char *name)
{
    for (const Command &command : all()) {
        if (std::strcmp(command.name, name) == 0)
            return &command;
    }
    return nullptr;
}

QString help()
{
    QString text = QStringLiteral("Usage: icondb COMMAND [ARGUMENT]...\n"
                                  "Builds, inspects, checks and draws icon databases for the device icon library.\n"
                                  "\n"
                                  "Commands:\n");
    // Pads names to seven characters so that the summaries line up; the longest names, such as
    // "render", have six. A name of more than seven would not be cut but would push its summary
    // out of the column.
    for (const Command &command : all())
        text += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(command.name).leftJustified(7), command.summary);
    return text
            + QStringLiteral("\n"
                             "  -h, --help  show this help and exit\n"
                             "  --version   show the version and exit\n"
                             "\n"
                             "'icondb COMMAND --help' shows a command's arguments and options.\n");
}

}
