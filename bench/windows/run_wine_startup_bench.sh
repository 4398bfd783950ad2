#!/bin/bash
# Launch to first frame of tamsel.exe under Wine against a bare SDL window
# built the same way (bench/window/bare_window.c), in a private Xvfb with
# Wine's server already running: wine_startup_bench.py.
#
# usage: run_wine_startup_bench.sh WINDOWS_BUILD [RUNS]
# WINDOWS_BUILD holds tamsel_timed.exe and bare_window.exe and its Wine prefix.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 WINDOWS_BUILD [RUNS]" >&2
    exit 2
fi
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/window/private_xvfb.sh
. "$here/../../tests/window/private_xvfb.sh"
for program in tamsel_timed.exe bare_window.exe; do
    [ -f "$build/$program" ] || { echo "wine bench: $build/$program is missing (make windows)" >&2; exit 1; }
done

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all LANG=C.UTF-8
root=$(mktemp -d /tmp/tamsel-wine-bench.XXXXXX)
xvfb_pid=""
clean_up() {
    wineserver -k 2>/dev/null
    stop_private_xvfb
}
trap clean_up EXIT
trap 'exit 130' INT TERM

# Wine's server keeps the display of its first client: it starts here.
wineserver -k 2>/dev/null
start_private_xvfb "$root" "wine bench" || exit 1
wineserver -p && wine cmd /c exit || { echo "wine bench: Wine does not start" >&2; exit 1; }

python3 "$here/wine_startup_bench.py" "$build" "$root" "$@"
status=$?
if [ "$status" -eq 0 ]; then
    rm -rf "$root"
else
    echo "wine bench: logs kept in $root"
fi
exit "$status"
