// SPDX-License-Identifier: MIT
#pragma once

#include <fstream>
#include <string>
#include <vector>

// The library's interface takes UTF-8. Windows hands a program's arguments and takes file names in
// the ANSI code page unless asked in UTF-16, so iconhost asks in UTF-16 and converts.
namespace Utf8 {

// The program's arguments in UTF-8: on Windows read again from the UTF-16 command line, elsewhere argv.
std::vector<std::string> arguments(int argc, char **argv);

// Opens the file of that UTF-8 path for reading.
std::ifstream openFile(const std::string &path, std::ios::openmode mode = std::ios::in);

#ifdef _WIN32
std::wstring toWide(const std::string &text);
#endif

}
