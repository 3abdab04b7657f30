#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rebuilds the Qt 5.15.8 for 32-bit Windows that the cross-build uses (qtbase with SQLite, Schannel
# TLS, the offscreen and minimal platform plug-ins; qtsvg) from Debian's own source packages, with
# Debian's mingw-w64 (posix threads). The result is a Qt kit for QT_WIN32_DIR of tools/windows/build.sh.
# Usage: tools/windows/build-qt.sh PREFIX [WORK_DIR]
#   PREFIX    where the kit is installed (outside the source tree)
#   WORK_DIR  sources and build folders (default PREFIX-work), outside the source tree too
# Needs root (or sudo) for apt-get; adds deb-src entries for the running Debian release when apt has
# none. Takes about a quarter of an hour on 15 cores.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$source_dir/tools/windows/deb-src.sh"
build_folders "$@"
for dir in "$prefix" "$work"; do
    case "$dir/" in "$source_dir"/*) echo "$dir is inside the source tree" >&2; exit 2 ;; esac
done

qt_version=5.15.8
mingw=i686-w64-mingw32

install_tools() {
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        dpkg-dev xz-utils make perl python3 tcl g++ \
        g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
}

fetch_sources() {
    cd "$work"
    apt-get source --download-only qtbase-opensource-src qtsvg-opensource-src sqlite3
    rm -rf qtbase-everywhere-src-$qt_version qtsvg-everywhere-src-$qt_version sqlite3-src
    tar -xf qtbase-opensource-src_$qt_version+dfsg.orig.tar.xz
    tar -xf qtsvg-opensource-src_$qt_version.orig.tar.xz
    mkdir sqlite3-src
    tar -xf sqlite3_*.orig.tar.xz -C sqlite3-src --strip-components=1
}

# The +dfsg qtbase tarball has no SQLite sources: generate the amalgamation from Debian's sqlite3
# source (its build needs tcl) and put it where Qt's bundled SQLite driver expects it.
add_sqlite_amalgamation() {
    local build="$work/sqlite3-src/amalgamation"
    mkdir -p "$build"
    (cd "$build" && ../configure --disable-tcl >/dev/null && make -s sqlite3.c)
    local target="$work/qtbase-everywhere-src-$qt_version/src/3rdparty/sqlite"
    mkdir -p "$target"
    cp "$build/sqlite3.c" "$build/sqlite3.h" "$build/sqlite3ext.h" "$target/"
}

# Qt links -lSecur32 and -lCrypt32; mingw's import libraries are named in lower case.
add_import_library_aliases() {
    local libdir="/usr/$mingw/lib"
    local name
    for name in Secur32 Crypt32; do
        [[ -e "$libdir/lib$name.a" ]] || "${sudo_cmd[@]}" ln -s "lib${name,,}.a" "$libdir/lib$name.a"
    done
}

# The tarball also lacks wintab.h, so the "windows" platform plug-in cannot build: make -k builds and
# installs everything else (headless programs use offscreen).
build_qtbase() {
    rm -rf "$work/build-qtbase" && mkdir -p "$work/build-qtbase" && cd "$work/build-qtbase"
    "$work/qtbase-everywhere-src-$qt_version/configure" \
        -xplatform win32-g++ -device-option CROSS_COMPILE=$mingw- -platform linux-g++ \
        -prefix "$prefix" -release -opensource -confirm-license -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz \
        -sql-sqlite -qt-sqlite -no-feature-sql-odbc -no-feature-sql-psql -no-feature-sql-mysql \
        -schannel -no-openssl > "$work/qtbase-configure.log" 2>&1
    make -k -j"$jobs" > "$work/qtbase-make.log" 2>&1 || true
    make -k install > "$work/qtbase-install.log" 2>&1 || true
}

build_qtsvg() {
    rm -rf "$work/build-qtsvg" && mkdir -p "$work/build-qtsvg" && cd "$work/build-qtsvg"
    "$prefix/bin/qmake" "$work/qtsvg-everywhere-src-$qt_version" > "$work/qtsvg-qmake.log" 2>&1
    make -j"$jobs" > "$work/qtsvg-make.log" 2>&1
    make install > "$work/qtsvg-install.log" 2>&1
}

check_kit() {
    local missing=0 file
    for file in bin/Qt5Core.dll bin/Qt5Gui.dll bin/Qt5Network.dll bin/Qt5Sql.dll bin/Qt5Svg.dll bin/Qt5Xml.dll \
                bin/Qt5Widgets.dll bin/Qt5Test.dll plugins/sqldrivers/qsqlite.dll \
                plugins/platforms/qoffscreen.dll lib/cmake/Qt5/Qt5Config.cmake; do
        [[ -f "$prefix/$file" ]] || { echo "missing: $prefix/$file (logs in $work)" >&2; missing=1; }
    done
    return "$missing"
}

install_tools
"${sudo_cmd[@]}" update-alternatives --set $mingw-g++ /usr/bin/$mingw-g++-posix
"${sudo_cmd[@]}" update-alternatives --set $mingw-gcc /usr/bin/$mingw-gcc-posix
ensure_source_entries qtbase-opensource-src
fetch_sources
add_sqlite_amalgamation
add_import_library_aliases
build_qtbase
build_qtsvg
check_kit
echo "Qt for Windows installed in $prefix: tools/windows/build.sh with QT_WIN32_DIR=$prefix"
