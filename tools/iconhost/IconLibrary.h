// SPDX-License-Identifier: MIT
#pragma once

#include "TalServerIconLib.h"

#include <string>

// The icon library loaded at run time, as a host that does not link against it loads it.
class IconLibrary
{
public:
    IconLibrary() = default;
    IconLibrary(const IconLibrary &) = delete;
    IconLibrary &operator=(const IconLibrary &) = delete;
    ~IconLibrary();

    // Loads the library and resolves the four entry points; on failure sets error.
    bool load(const std::string &path, std::string &error);

    InitialIconLibDllFn initial = nullptr;
    GetImagePathFn getImagePath = nullptr;
    UninitialIconLibDllFn uninitial = nullptr;
    SimpleTestFn simpleTest = nullptr;

private:
    void *m_handle = nullptr;
};
