// SPDX-License-Identifier: MIT
#include "LibraryUse.h"

#include "LibraryApplication.h"

LibraryUse::LibraryUse()
{
    LibraryApplication::acquire();
}

LibraryUse::~LibraryUse()
{
    // After keep() the release is left out, so the acquire outlives this scope.
    if (!m_kept)
        LibraryApplication::release();
}
