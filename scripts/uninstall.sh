#!/bin/sh
# Removes exactly the files that the last install wrote, as CMake listed
# them in install_manifest.txt (one absolute path per line, without the
# DESTDIR), and nothing else: folders are left in place. With DESTDIR set in
# the environment, the files are removed below it, as they were installed.
#
# usage: [DESTDIR=...] uninstall.sh PATH/TO/install_manifest.txt
set -eu

if [ $# -ne 1 ]; then
    echo "usage: uninstall.sh PATH/TO/install_manifest.txt" >&2
    exit 2
fi
manifest=$1
if [ ! -f "$manifest" ]; then
    echo "uninstall.sh: $manifest is missing: nothing was installed from this build folder" >&2
    exit 1
fi

destdir=${DESTDIR:-}
status=0
while IFS= read -r listed || [ -n "$listed" ]; do
    [ -n "$listed" ] || continue
    path=$destdir$listed
    if [ -e "$path" ] || [ -L "$path" ]; then
        if rm -f -- "$path"; then
            echo "removed $path"
        else
            status=1
        fi
    else
        echo "already gone: $path"
    fi
done <"$manifest"
exit $status
