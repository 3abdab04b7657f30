#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build needs (Debian packages), then configures and builds.
# Usage: tools/setup.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$source_dir/build}"
shift || true

packages=(cmake g++ ninja-build binutils openssl pkg-config qtbase5-dev libqt5svg5-dev libqt5sql5-sqlite)
# libdeflate writes the cache pictures (without it, the build falls back to Qt's slower PNG writer).
packages+=(libdeflate-dev)
# clang with its sanitizer and libFuzzer runtimes, and llvm-symbolizer for readable reports (.ci/fuzz).
packages+=(clang libclang-rt-14-dev llvm)
# clang-format for tools/check-format.sh.
packages+=(clang-format)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" -j "$jobs"
