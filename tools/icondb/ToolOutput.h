// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Where the icondb tool writes: results to standard output, problems to standard error.
namespace ToolOutput {

void print(const QString &text);
// Prints "icondb: " and the message on standard error.
void error(const QString &message);
// A wrong command line: the message and where to read the usage (the command's own --help when
// command is given, else the tool's), on standard error.
void usageError(const QString &message, const QString &command = QString());
// Keeps Qt's own messages (start-up notes such as a missing XDG_RUNTIME_DIR, renderer notes about the
// icons being checked) out of the tool's output; the library's warnings are shown as errors.
void keepQtMessagesOut();

}
