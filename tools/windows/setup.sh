#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the Windows cross-build and the Wine test run need (Debian packages): mingw-w64 for
# i686 with posix threads, 32-bit Wine (adds the i386 architecture) with the GnuTLS its TLS stack
# needs, python3 for the tests' TLS front (tests/support/net/tls_front.py), and the build tools.
set -euo pipefail

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
packages=(cmake ninja-build openssl xz-utils g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
          mingw-w64-i686-dev binutils-mingw-w64-i686 wine wine32:i386 libgnutls30:i386 python3)
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${sudo_cmd[@]}" dpkg --add-architecture i386
    fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
