#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test command in a private mount namespace with a fresh tmpfs over /tmp and a temporary
# current folder, so that a fault that deletes or fills the system temp folder or the current
# folder cannot harm the machine. Where no such namespace can be made (not root, no unshare) or the
# command itself lies in /tmp, it runs without ICONLIB_PRIVATE_TMP and its dangerous cases skip.
case "$(readlink -f "$1")" in
/tmp/*)
    echo "private-tmp: $1 lies in /tmp, which the private /tmp would hide" >&2
    exec "$@" ;;
esac
if unshare -m --propagation private true 2>/dev/null; then
    exec unshare -m --propagation private sh -c '
        if mount -t tmpfs -o size=256m iconlib-test-tmp /tmp; then
            cd "$(mktemp -d)" && ICONLIB_PRIVATE_TMP=1 && export ICONLIB_PRIVATE_TMP
        fi
        exec "$@"' private-tmp "$@"
fi
exec "$@"
