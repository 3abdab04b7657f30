// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Where the icondb tool writes: results to standard output, problems to standard error.
namespace ToolOutput {

void print(const QString &text);
// Prints "icondb: " and the message on standard error.
void error(const QString &message);

}
