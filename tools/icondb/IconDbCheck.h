// SPDX-License-Identifier: MIT
#pragma once

#include "CheckReport.h"
#include "IconDbContent.h"

#include <QSize>
#include <QVector>

// Checks every icon of a database's content (IconCheck), every model's icon and every icon's use.
class IconDbCheck
{
public:
    // sizes: as IconCheck::inspect takes them. Shows its progress on a terminal.
    static CheckReport check(const IconDbContent &content, const QVector<QSize> &sizes = {});
};
