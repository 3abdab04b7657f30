#!/bin/sh
# Runs a test command in a private mount namespace with a fresh tmpfs over /tmp and a temporary
# current folder, so that a fault that deletes or fills the system temp folder or the current
# folder cannot harm the machine. Where no such namespace can be made (not root, no unshare), the
# command runs without ICONLIB_PRIVATE_TMP and its dangerous cases skip.
if unshare -m --propagation private true 2>/dev/null; then
    exec unshare -m --propagation private sh -c '
        if mount -t tmpfs -o size=256m iconlib-test-tmp /tmp; then
            cd "$(mktemp -d)" && ICONLIB_PRIVATE_TMP=1 && export ICONLIB_PRIVATE_TMP
        fi
        exec "$@"' private-tmp "$@"
fi
exec "$@"
