#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the 32-bit Windows DLL, iconhost.exe, icondb.exe and the tests with mingw-w64 and lays
# out the Windows application folder (BUILD_DIR/app) as a deployed host has it.
# Qt for Windows: QT_WIN32_DIR (an unpacked Qt 5 kit for i686-w64-mingw32), or else the archive
# QT_WIN32_ARCHIVE (default: ../shared/toolchains/qt-5.15.8-win32-mingw.tar.xz beside the
# repository), unpacked into BUILD_DIR/qt5-win32; without one it fails before installing anything.
# libdeflate for the PNG encoder: built once into BUILD_DIR/libdeflate-win32 from Debian's source
# package (tools/windows/build-libdeflate.sh); where that fails, the DLL keeps Qt's PNG writer.
# Usage: tools/windows/build.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${1:-$source_dir/build-windows}"
shift || true

source "$source_dir/tools/windows/qt-kit.sh"
find_qt_kit "$source_dir" || { status=$?; [[ -z "$qt_kit_missing" ]] || echo "$qt_kit_missing" >&2; exit "$status"; }

mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

"$source_dir/tools/windows/setup.sh"

qt_dir="$qt_kit_dir"
if [[ -z "$qt_dir" ]]; then
    qt_dir="$build_dir/qt5-win32"
    if [[ ! -f "$qt_dir/lib/cmake/Qt5/Qt5Config.cmake" ]]; then
        echo "Unpacking $qt_kit_archive"
        tar -xf "$qt_kit_archive" -C "$build_dir"
    fi
fi

# Wine keeps its Windows folders (and the per-user data of the programs it runs) in the build tree.
export WINEPREFIX="$build_dir/wine"
export WINEDEBUG=-all
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    WINEARCH=win32 wineboot -i >/dev/null 2>&1
    # Programs find their per-user data (QStandardPaths::AppDataLocation) under %XDG_DATA_HOME%,
    # which the build's Wine wrapper always sets: tests redirect it as on Linux.
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
        /v AppData /t REG_EXPAND_SZ /d '%XDG_DATA_HOME%' /f >/dev/null
    wineserver -w
fi
# Wine hands no QT_* variable of the Linux environment to the programs it runs, but the prefix's own
# environment reaches them all: there Qt is told to log to stderr, not the debugger, so the log
# lines of the programs the tests start can be read as on Linux.
if ! grep -q '^"QT_FORCE_STDERR_LOGGING"="1"' "$WINEPREFIX/user.reg"; then
    wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f >/dev/null
    wineserver -w
fi

jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
libdeflate_dir="$build_dir/libdeflate-win32"
if [[ ! -f "$libdeflate_dir/lib/libdeflate.a" ]]; then
    libdeflate_log="$build_dir/libdeflate-win32.log"
    if ! "$source_dir/tools/windows/build-libdeflate.sh" "$libdeflate_dir" >"$libdeflate_log" 2>&1; then
        echo "libdeflate for Windows could not be built (see $libdeflate_log): the DLL encodes pictures with Qt's PNG writer"
    fi
fi
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/i686-w64-mingw32.cmake" \
      -DCMAKE_PREFIX_PATH="$qt_dir" -DICONLIB_LIBDEFLATE_DIR="$libdeflate_dir" "$@"
cmake --build "$build_dir" -j "$jobs"
