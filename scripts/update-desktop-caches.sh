#!/bin/sh
# After installing into (or removing from) a live system: tells the desktop
# about the MIME type, the desktop entry and the icons under PREFIX at once.
# A package manager does this by itself; each tool is run only when present.
#
# usage: update-desktop-caches.sh PREFIX
set -u

if [ $# -ne 1 ]; then
    echo "usage: update-desktop-caches.sh PREFIX" >&2
    exit 2
fi
share=$1/share
if [ -d "$share/mime/packages" ] && command -v update-mime-database >/dev/null; then
    update-mime-database "$share/mime"
fi
if [ -d "$share/applications" ] && command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$share/applications"
fi
if [ -d "$share/icons/hicolor" ] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -t -f "$share/icons/hicolor"
fi
exit 0
