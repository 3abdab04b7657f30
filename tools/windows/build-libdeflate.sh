#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the static libdeflate for 32-bit Windows from Debian's own source package (the
# release's libdeflate, 1.14 in Debian 12) with the DLL's compiler (mingw-w64, posix threads), for
# the PNG encoder of the Windows DLL. Installs PREFIX/include/libdeflate.h and PREFIX/lib/libdeflate.a
# (the static library that libdeflate's Makefile names libdeflatestatic.lib for Windows); the library
# comes last, so a PREFIX with it is complete. tools/windows/build.sh runs it into its build folder.
# Usage: tools/windows/build-libdeflate.sh PREFIX [WORK_DIR]
#   WORK_DIR  the source package and its build (default PREFIX-work)
# Needs root (or sudo) to install make and to add deb-src entries when apt has none. Takes seconds.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$source_dir/tools/windows/deb-src.sh"
build_folders "$@"
mingw=i686-w64-mingw32

command -v $mingw-gcc-posix >/dev/null || { echo "$mingw-gcc-posix is not installed" >&2; exit 1; }
if ! dpkg -s make >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends make
fi
ensure_source_entries libdeflate

cd "$work"
rm -rf libdeflate_* libdeflate-src
apt-get source --download-only libdeflate
mkdir libdeflate-src
tar -xf libdeflate_*.orig.tar.gz -C libdeflate-src --strip-components=1
# Only the library: its Makefile's default targets add the DLL and the command-line programs.
make -C libdeflate-src -j"$jobs" CC=$mingw-gcc-posix AR=$mingw-ar libdeflatestatic.lib

mkdir -p "$prefix/include" "$prefix/lib"
cp libdeflate-src/libdeflate.h "$prefix/include/"
cp libdeflate-src/libdeflatestatic.lib "$prefix/lib/libdeflate.a.tmp"
mv "$prefix/lib/libdeflate.a.tmp" "$prefix/lib/libdeflate.a"
echo "libdeflate for Windows installed in $prefix"
