#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets everything up, builds, and runs every test: the format check, the normal build, then the
# ThreadSanitizer build of the threaded parts, the AddressSanitizer and UndefinedBehaviorSanitizer
# build of the whole suite, the fuzz targets, and the Windows build under Wine (skipped with a line
# that says so when no Qt for Windows kit is found, outside CI: see .ci/windows).
# Usage: tools/run-tests.sh [BUILD_DIR]
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$source_dir/build}"

"$source_dir/tools/setup.sh" "$build_dir"
jobs="$(nproc 2>/dev/null || echo 2)"
"$source_dir/tools/check-format.sh"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 300
"$source_dir/.ci/tsan" "$build_dir-tsan"
"$source_dir/.ci/asan" "$build_dir-asan"
"$source_dir/.ci/fuzz" "$build_dir-fuzz"
"$source_dir/.ci/windows" "$build_dir-windows"
