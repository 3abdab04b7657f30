#!/bin/sh
# SPDX-License-Identifier: MIT
# Sets everything up (Debian packages, configure, build), then runs the library's main job on the
# sample data with iconhost, a host without Qt:
#   1. light style, shipped sample database (version 1): pictures of sample models at two sizes;
#      meanwhile the update worker reads the sample release feed, which offers a newer database
#      (version 2) by a file:// address, and downloads it into the staging folder; teardown
#      installs it as deviceicon_dl.db;
#   2. dark style: the next start opens the downloaded database, which knows one more model
#      (ZN-660); ZX-9999 is known to neither and gets the default picture of each size
#      (default_nas_64x48.png, default_nas_128x96.png).
#
# usage: tools/run-sample.sh [BUILD_DIR]      (default: build/ in the repository)
#
# Both runs share one per-user data folder, BASE: $XDG_DATA_HOME when set, else BUILD_DIR/sample-run
# (cleared on every run). Pictures land in BASE/Zandrel/NASIcon/, in a folder per style and database
# (light-..., dark-...), so the second run draws its own pictures. The download folder is
# $SAMPLE_DOWNLOAD_DIR when set, else BUILD_DIR/sample-run/download. Nothing reaches the network.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$repo/build"}

"$repo/tools/setup.sh" "$build"
# The library takes only an absolute download folder, and file:// addresses need one too.
build=$(cd "$build" && pwd)

run="$build/sample-run"
if [ -n "${XDG_DATA_HOME:-}" ]; then
    base=$XDG_DATA_HOME
else
    base="$run"
    rm -rf "$run"
fi
download=${SAMPLE_DOWNLOAD_DIR:-"$run/download"}
rm -f "$download/deviceicon_dl.db"
mkdir -p "$run" "$download"
feed="file://$build/sample-update/SoftwareReleaseS.xml"

ask() {
    style=$1
    shift
    # The library's trace, asked for: it is quiet by default.
    XDG_DATA_HOME="$base" QT_LOGGING_RULES="iconlib.debug=true" "$build/app/iconhost" \
        --app "$build/app/" --download "$download" --style "$style" --feed "$feed" \
        --size 64x48 --size 128x96 "$@" 2>"$run/iconhost-$style.log"
    grep -E "^iconlib: (choseDbType|localDbVersion|localOnlineDbVersion):" "$run/iconhost-$style.log" | sed "s/^iconlib: /   library: /"
}

echo "== 1. light style, shipped database"
ask light --wait-after "$download/tmp/iconlib-*.db" --stable ZN-100 ZN-220 ZN-440X ZR-1200U
if [ -f "$download/deviceicon_dl.db" ]; then
    echo "   the newer database was downloaded and installed at teardown: $download/deviceicon_dl.db"
else
    echo "   no newer database was installed (see $run/iconhost-light.log)"
fi

echo "== 2. dark style, downloaded database"
ask dark ZN-100 ZN-220 ZN-440X ZR-1200U ZN-660 ZX-9999 | tee "$run/answers-dark.txt"
echo "(ZN-660 is only in the downloaded database; ZX-9999 is in neither and gets default_nas_WxH.png.)"
echo "Library logs: $run/iconhost-light.log, $run/iconhost-dark.log"
example=$(grep '^ZN-660	.*_128x96\.png$' "$run/answers-dark.txt" | cut -f2)
echo "Look at a picture with any image viewer, e.g.: xdg-open \"$example\""
