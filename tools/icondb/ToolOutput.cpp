// SPDX-License-Identifier: MIT
#include "ToolOutput.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace ToolOutput {

namespace {

// Writes results to standard output and problems to standard error, both as UTF-8. Once
// keepQtMessagesOut() has installed this filter, Qt messages are dropped except those of the
// "iconlib" category above debug and info level, which go through error().
void libraryWarningsOnly(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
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

void usageError(const QString &message)
{
    error(message);
    std::fputs("Try 'icondb --help' for more information.\n", stderr);
}

void keepQtMessagesOut()
{
    qInstallMessageHandler(libraryWarningsOnly);
}

}
