// SPDX-License-Identifier: MIT
#pragma once

// Which database file an instance opens.
enum class IconDbType : int
{
    Local = 0,  // the shipped database
    Online = 1  // the downloaded database
};
