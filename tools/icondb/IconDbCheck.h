// SPDX-License-Identifier: MIT
#pragma once

#include "CheckReport.h"
#include "IconDbContent.h"

// Checks every icon of a database's content (IconCheck), every model's icon and every icon's use.
class IconDbCheck
{
public:
    static CheckReport check(const IconDbContent &content);
};
