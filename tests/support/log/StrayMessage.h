// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Which messages the library must not cause. Its own go through its category "iconlib"; Qt's named
// categories ("qt.svg", "qt.network.ssl", ...) say where they come from, so a host silences them by
// name. A message in Qt's default category (a bare qWarning() inside Qt, such as QFile's or
// QSqlDatabase's) or in any other category is stray: a host can neither tell it from its own nor
// silence it without silencing its own.
class StrayMessage
{
public:
    static bool is(const char *category, const QString &message);
};
