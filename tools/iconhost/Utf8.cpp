// SPDX-License-Identifier: MIT
#include "Utf8.h"

#ifdef _WIN32
#  include <windows.h>
// shellapi.h needs windows.h first.
#  include <shellapi.h>
#endif

namespace Utf8 {

// Keeps text in UTF-8 and converts to or from UTF-16 only where Windows is called; elsewhere bytes
// pass through unchanged.
std::ifstream openFile(const std::string &path, std::ios::openmode mode)
{
#ifdef _WIN32
    return std::ifstream(toWide(path).c_str(), mode);
#else
    return std::ifstream(path, mode);
#endif
}

#ifdef _WIN32
std::wstring toWide(const std::string &text)
{
    // The first call only measures. With an explicit length no terminator is counted, so wide gets
    // exactly the converted text.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

namespace {
std::string fromWide(const wchar_t *text)
{
    // Length -1 counts the terminator too: "ab" measures 3, and the resize below cuts it to 2. A
    // failed conversion gives an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
}
}

std::vector<std::string> arguments(int, char **)
{
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    // CommandLineToArgvW returns null on failure, which gives an empty list.
    for (int i = 0; wide && i < count; ++i)
        utf8.push_back(fromWide(wide[i]));
    LocalFree(wide);
    return utf8;
}
#else
std::vector<std::string> arguments(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}
#endif

}
