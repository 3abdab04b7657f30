// SPDX-License-Identifier: MIT
#include "ToolOutput.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace ToolOutput {

namespace {

// Writes the tool's text as UTF-8, results to stdout and problems to stderr. Once
// keepQtMessagesOut() has installed this handler, Qt's messages pass through it and those it keeps
// go on to error().
void libraryWarningsOnly(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category may be null, so it is tested before strcmp() reads it.
    if (type != QtDebugMsg && type != QtInfoMsg && context.category && std::strcmp(context.category, "iconlib") == 0)
        error(QStringLiteral("warning: ") + message);
}

}

void print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

void error(const QString &message)
{
    std::fprintf(stderr, "icondb: %s\n", message.toUtf8().constData());
}

void usageError(const QString &message, const QString &command)
{
    error(message);
    const QString help =
            command.isEmpty() ? QStringLiteral("icondb --help") : QStringLiteral("icondb %1 --help").arg(command);
    std::fprintf(stderr, "Try '%s' for more information.\n", help.toUtf8().constData());
}

void keepQtMessagesOut()
{
    qInstallMessageHandler(libraryWarningsOnly);
}

}
