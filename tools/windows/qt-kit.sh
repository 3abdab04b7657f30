# SPDX-License-Identifier: MIT
# Sourced by the Windows scripts: finds the Qt 5 kit for i686-w64-mingw32 that the cross-build uses,
# before anything is installed for it. In this order: QT_WIN32_DIR (an unpacked kit), the archive
# QT_WIN32_ARCHIVE, then qt-5.15.8-win32-mingw.tar.xz in ../shared/toolchains/ beside the repository.
# find_qt_kit SOURCE_DIR sets qt_kit_dir (an unpacked kit) or qt_kit_archive (one to unpack) and
# returns 0; without a kit it sets qt_kit_missing to the one line that says so and how to get one,
# and returns 1. A QT_WIN32_DIR or QT_WIN32_ARCHIVE that is set but holds no kit is an error (2).

qt_kit_default_archive=../shared/toolchains/qt-5.15.8-win32-mingw.tar.xz

find_qt_kit() {
    local source_dir="$1"
    qt_kit_dir=""
    qt_kit_archive=""
    qt_kit_missing=""
    if [[ -n "${QT_WIN32_DIR:-}" ]]; then
        if [[ -f "$QT_WIN32_DIR/lib/cmake/Qt5/Qt5Config.cmake" ]]; then
            qt_kit_dir="$QT_WIN32_DIR"
            return 0
        fi
        echo "QT_WIN32_DIR=$QT_WIN32_DIR holds no Qt kit (no lib/cmake/Qt5/Qt5Config.cmake)" >&2
        return 2
    fi
    if [[ -n "${QT_WIN32_ARCHIVE:-}" ]]; then
        if [[ -f "$QT_WIN32_ARCHIVE" ]]; then
            qt_kit_archive="$QT_WIN32_ARCHIVE"
            return 0
        fi
        echo "QT_WIN32_ARCHIVE=$QT_WIN32_ARCHIVE is not a file" >&2
        return 2
    fi
    if [[ -f "$source_dir/$qt_kit_default_archive" ]]; then
        qt_kit_archive="$source_dir/$qt_kit_default_archive"
        return 0
    fi
    qt_kit_missing="Windows step did not run: no Qt for Windows kit (QT_WIN32_DIR, QT_WIN32_ARCHIVE"
    qt_kit_missing+=" or $qt_kit_default_archive beside the repository); make one with"
    qt_kit_missing+=" tools/windows/build-qt.sh PREFIX (about 15 minutes on 15 cores) and set"
    qt_kit_missing+=" QT_WIN32_DIR=PREFIX, or point QT_WIN32_ARCHIVE at a qt-5.15.8-win32-mingw.tar.xz"
    return 1
}
