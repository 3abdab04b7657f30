#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows DLL and its tests (tools/windows/build.sh), then runs the whole CTest suite under
# 32-bit Wine, headless. Each QtTest program's output is kept in BUILD_DIR/wine-output/ and shown
# when it fails.
# Usage: tools/windows/test.sh [BUILD_DIR]
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${1:-$source_dir/build-windows}"

"$source_dir/tools/windows/build.sh" "$build_dir"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# The build's last Wine programs (the test CA's import, the sample database) leave a server that ends
# a few seconds later; the suite starts once it has.
WINEPREFIX="$(cd "$build_dir" && pwd)/wine" wineserver -w
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 300
