// SPDX-License-Identifier: MIT
#include "ToolOutput.h"

#include <cstdio>

namespace ToolOutput {

void print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

void error(const QString &message)
{
    std::fprintf(stderr, "icondb: %s\n", message.toUtf8().constData());
}

}
