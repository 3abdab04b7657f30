// SPDX-License-Identifier: MIT
#include "ProcessExit.h"

#include <cstdio>

#ifdef _WIN32
#  include <windows.h>
#endif

namespace {

#ifdef _WIN32
// Ends the process at once under Wine, recognised by a function that Wine's ntdll exports, and
// otherwise returns the exit code.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

}

int ProcessExit::finish(int exitCode)
{
#ifdef _WIN32
    if (underWine()) {
        // TerminateProcess() does not flush stdio buffers, so unwritten output would be lost.
        std::fflush(nullptr);
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    }
#endif
    return exitCode;
}
