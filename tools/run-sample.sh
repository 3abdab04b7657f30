#!/bin/sh
# Builds the library, iconhost and the sample icon database, then asks iconhost (a host without Qt)
# for pictures of sample models and of one model the database does not know, in both styles and
# two sizes, and prints where each picture is.
#
# usage: tools/run-sample.sh [BUILD_DIR]      (default: build/ in the repository)
#
# Pictures land in BASE/light/Zandrel/NASIcon and BASE/dark/Zandrel/NASIcon, where BASE is
# $XDG_DATA_HOME when set, else BUILD_DIR/sample-run (cleared on every run). Each style has a folder
# of its own because cache file names do not carry the style. The download folder is
# $SAMPLE_DOWNLOAD_DIR when set, else BUILD_DIR/sample-run/download. The update feed address is a
# closed port on this machine, so the sample never reaches the network.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$repo/build"}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build"
fi
cmake --build "$build" --target iconhost sample-db --parallel

run="$build/sample-run"
if [ -n "${XDG_DATA_HOME:-}" ]; then
    base=$XDG_DATA_HOME
else
    base="$run"
    rm -rf "$run"
fi
download=${SAMPLE_DOWNLOAD_DIR:-"$run/download"}
mkdir -p "$run" "$download"

for style in light dark; do
    echo "== $style style: $base/$style/Zandrel/NASIcon"
    XDG_DATA_HOME="$base/$style" "$build/app/iconhost" \
        --app "$build/app/" --download "$download" --style "$style" \
        --feed http://127.0.0.1:1/SoftwareReleaseS.xml \
        --size 64x48 --size 128x96 \
        ZN-100 ZN-220 ZN-440X ZR-1200U ZX-9999 \
        2>"$run/iconhost-$style.log"
done
echo "(ZX-9999 is not in the sample database: it gets the shared default_nas.png.)"
echo "Library log: $run/iconhost-light.log, $run/iconhost-dark.log"
