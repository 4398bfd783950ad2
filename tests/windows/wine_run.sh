#!/bin/sh
# Runs a Windows program under Wine in the build's own Wine prefix, quietly
# and in UTF-8; CTest starts the Windows tests through it.
#   wine_run.sh PREFIX PROGRAM.exe [ARGUMENT...]
set -eu
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export LANG=C.UTF-8
exec wine "$@"
