// SPDX-License-Identifier: MIT
#include "AppFolderCheck.h"

#include <filesystem>
#include <vector>

namespace {

// Checks an application folder from the cheapest test to the dearest: the path's form, then the
// folder, then its contents. A bad path ends the check at once, while missing contents are
// collected so that one message can name both.
constexpr const char *kShippedDb = "deviceicon.db";
const char *const kDriverFolders[] = {"sqldrivers", "plugins/sqldrivers"};

// Qt's SQLite driver under any platform's name (libqsqlite.so, qsqlite.dll, qsqlited.dll).
bool holdsDriver(const std::filesystem::path &folder)
{
    // With an error code, opening a folder that does not exist gives an empty range instead of an
    // exception, so the answer is simply false.
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().u8string().find("qsqlite") != std::string::npos)
            return true;
    }
    return false;
}

}

std::string AppFolderCheck::problem(const std::string &appDir)
{
    if (appDir.empty())
        return "no application folder given";
    const std::filesystem::path folder = std::filesystem::u8path(appDir);
    std::error_code error;
    if (!folder.is_absolute())
        return "the application folder " + appDir + " is not an absolute path";
    if (!std::filesystem::is_directory(folder, error))
        return "the application folder " + appDir + " does not exist";
    std::vector<std::string> missing;
    if (!std::filesystem::is_regular_file(folder / kShippedDb, error))
        missing.push_back(std::string("no ") + kShippedDb);
    bool driver = false;
    // Once one folder holds the driver, the other is not searched.
    for (const char *driverFolder : kDriverFolders)
        driver = driver || holdsDriver(folder / std::filesystem::u8path(driverFolder));
    if (!driver)
        missing.push_back("no SQLite driver in sqldrivers/ or plugins/sqldrivers/");
    if (missing.empty())
        return std::string();
    // At least one entry is present here and at most two, so a single "and" joins them.
    std::string text = "the application folder " + appDir + " has " + missing[0];
    if (missing.size() > 1)
        text += " and " + missing[1];
    return text;
}
