#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the normal build, then the
# ThreadSanitizer build of the threaded parts, then the Windows build under Wine.
# Usage: tools/run-tests.sh [BUILD_DIR]
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$source_dir/build}"

"$source_dir/tools/setup.sh" "$build_dir"
jobs="$(nproc 2>/dev/null || echo 2)"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 300
"$source_dir/.ci/tsan" "$build_dir-tsan"
"$source_dir/.ci/asan" "$build_dir-asan"
"$source_dir/.ci/fuzz" "$build_dir-fuzz"
"$source_dir/.ci/windows" "$build_dir-windows"
