// SPDX-License-Identifier: MIT
#include "IconLibrary.h"

#include "Utf8.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace {

// Loads a shared library and looks up its entry points through the loader of the platform,
// LoadLibrary on Windows and dlopen elsewhere. load() opens the library, then resolves the
// functions one by one. The handle stays in m_handle until the destructor closes it, so the
// function pointers must not be called after the object is gone.
void *openLibrary(const std::string &path)
{
#ifdef _WIN32
    const std::wstring wide = Utf8::toWide(path);
    if (wide.find_first_of(L"/\\") == std::wstring::npos)
        return reinterpret_cast<void *>(LoadLibraryW(wide.c_str()));
    // A path: the DLLs it needs are looked up beside it first (Qt's, in the application folder),
    // which the altered search order does for an absolute path only.
    wchar_t absolute[MAX_PATH * 4];
    // A result of 0 means failure, and one not below the buffer size means the path did not fit.
    const DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH * 4, absolute, nullptr);
    if (length == 0 || length >= MAX_PATH * 4)
        return nullptr;
    return reinterpret_cast<void *>(LoadLibraryExW(absolute, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
#else
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void *symbol(void *library, const char *name)
{
#ifdef _WIN32
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

std::string lastError()
{
#ifdef _WIN32
    return "error " + std::to_string(GetLastError());
#else
    // dlerror() clears the error it returns, so it is called once and its result kept.
    const char *text = dlerror();
    return text ? text : "unknown error";
#endif
}

template <typename Fn> bool resolve(void *library, const char *name, Fn &fn, std::string &error)
{
    fn = reinterpret_cast<Fn>(symbol(library, name));
    if (!fn)
        error = std::string("missing entry point ") + name;
    return fn != nullptr;
}

}

IconLibrary::~IconLibrary()
{
    if (!m_handle)
        return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(m_handle));
#else
    dlclose(m_handle);
#endif
}

bool IconLibrary::load(const std::string &path, std::string &error)
{
    m_handle = openLibrary(path);
    if (!m_handle) {
        error = "cannot load " + path + ": " + lastError();
        return false;
    }
    // The chain stops at the first missing name, the one error reports. The library stays open
    // even then, until the destructor runs.
    return resolve(m_handle, "InitialIconLibDll", initial, error)
            && resolve(m_handle, "GetImagePath", getImagePath, error)
            && resolve(m_handle, "UninitialIconLibDll", uninitial, error)
            && resolve(m_handle, "SimpleTest", simpleTest, error);
}
