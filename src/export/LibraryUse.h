// SPDX-License-Identifier: MIT
#pragma once

// The library thread held for an instance being made: released again when the instance is not made
// (the scope ends by an exception), kept for the instance's life otherwise.
class LibraryUse
{
public:
    LibraryUse();
    ~LibraryUse();
    LibraryUse(const LibraryUse &) = delete;
    LibraryUse &operator=(const LibraryUse &) = delete;

    // The instance was made; UninitialIconLibDll releases the thread.
    void keep() { m_kept = true; }

private:
    bool m_kept = false;
};
