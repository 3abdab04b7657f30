// SPDX-License-Identifier: MIT
#pragma once

#include "IconDbContent.h"

#include <QString>
#include <QStringList>

// What "icondb check" reports: one line per problem, and a summary.
struct CheckReport
{
    QStringList lines;
    int icons = 0;
    int models = 0;
    int blankIcons = 0;  // icons the library will draw as transparent pictures
    bool withModels = false;

    QString summary() const;
};

// Checks every icon of a database's content (IconCheck), every model's icon and every icon's use.
class IconDbCheck
{
public:
    static CheckReport check(const IconDbContent &content);
};
