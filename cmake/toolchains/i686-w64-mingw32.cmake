# SPDX-License-Identifier: MIT
# Cross-building the 32-bit Windows DLL on Linux with mingw-w64 (posix threads, DWARF-2 exceptions).
# Qt for Windows comes from CMAKE_PREFIX_PATH (a Qt 5 kit built for i686-w64-mingw32); the Windows
# programs the build and the tests run go through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ICONLIB_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ICONLIB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ICONLIB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ICONLIB_MINGW_TRIPLET}-windres)

# Libraries and headers from the mingw sysroot and the Qt kit only; programs (moc, rcc) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ICONLIB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

find_program(ICONLIB_WINE NAMES wine)
if(ICONLIB_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${ICONLIB_WINE}")
endif()
