#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The sample run of tools/run-sample.sh with the Windows build under Wine: iconhost.exe, from the
# Windows application folder, draws the sample models in the light style on the shipped database
# while the update worker fetches the newer sample database by a file:// address, then in the dark
# style on the downloaded one, both with one per-user data folder. Every folder is handed over as a
# Windows path (backslashes only).
# Usage: tools/windows/run-sample.sh [BUILD_DIR]      (default: build-windows/ in the repository)
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${1:-$source_dir/build-windows}"
"$source_dir/tools/windows/build.sh" "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

run="$build_dir/sample-run"
rm -rf "$run"
mkdir -p "$run/download"
feed="file:///Z:$build_dir/sample-update/SoftwareReleaseS.xml"

ask() {
    style=$1
    shift
    XDG_DATA_HOME="$run/data" "$build_dir/wine-run" "$build_dir/app/iconhost.exe" \
        --app "$(windows_path "$build_dir/app/")" --download "$(windows_path "$run/download")" \
        --style "$style" --feed "$feed" --size 64x48 --size 128x96 "$@"
}

echo "== 1. light style, shipped database"
ask light --wait-after "$(windows_path "$run/download/tmp/iconlib-*.db")" --stable \
    ZN-100 ZN-220 ZN-440X ZR-1200U
if [[ -f "$run/download/deviceicon_dl.db" ]]; then
    echo "   the newer database was downloaded and installed at teardown: $run/download/deviceicon_dl.db"
else
    echo "   no newer database was installed"
fi
echo "== 2. dark style, downloaded database"
ask dark ZN-100 ZN-220 ZN-440X ZR-1200U ZN-660 ZX-9999
echo "(ZN-660 is only in the downloaded database; ZX-9999 is in neither and gets default_nas_WxH.png.)"
echo "Pictures: $run/data/iconhost/Zandrel/NASIcon, a folder per style and database"
