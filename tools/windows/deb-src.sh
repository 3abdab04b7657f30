# SPDX-License-Identifier: MIT
# Sourced by the scripts that build from Debian's source packages (build-qt.sh, build-libdeflate.sh):
# their folders and jobs, root for apt, and the deb-src entries apt-get source reads (a stock Debian
# image has only deb ones).

# What runs a command as root: nothing for root, sudo otherwise.
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

# build_folders PREFIX [WORK_DIR]: makes both (WORK_DIR defaults to PREFIX-work) and sets prefix and
# work to their absolute paths, and jobs to JOBS or the processor count; without PREFIX, prints the
# usage and exits with 2.
build_folders() {
    [[ $# -ge 1 ]] || { echo "usage: $0 PREFIX [WORK_DIR]" >&2; exit 2; }
    mkdir -p "$1" "${2:-$1-work}"
    prefix="$(cd "$1" && pwd)"
    work="$(cd "${2:-$1-work}" && pwd)"
    jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# ensure_source_entries PACKAGE: when apt cannot find PACKAGE's source, adds deb-src entries for the
# running Debian release and updates apt's lists (root or sudo).
ensure_source_entries() {
    local package="$1" codename
    if apt-get source --download-only --print-uris "$package" >/dev/null 2>&1; then
        return 0
    fi
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    # apt refuses to read its lists when one source is given with and without a key: where the deb
    # entries name Debian's keyring (as Debian 12's debian.sources does), the deb-src ones must too.
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg options=""
    if grep -rqsi "signed-by.*$keyring" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        options="[signed-by=$keyring] "
    fi
    echo "Adding deb-src entries for $codename"
    printf "deb-src $options%s\n" "http://deb.debian.org/debian $codename main" \
                                  "http://deb.debian.org/debian $codename-updates main" \
                                  "http://deb.debian.org/debian-security $codename-security main" |
        "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/iconlib-deb-src.list >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
}
