// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Whether an application folder can serve the library as a deployed host's does: an absolute folder
// that exists and holds the shipped database and Qt's SQLite driver (in "sqldrivers" or
// "plugins/sqldrivers"). Without them every request gets the default picture.
class AppFolderCheck
{
public:
    // Empty when the folder serves; otherwise one line: what is missing and where it was looked for.
    static std::string problem(const std::string &appDir);
};
