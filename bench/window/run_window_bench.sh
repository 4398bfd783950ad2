#!/bin/bash
# The window benchmarks: starts a private Xvfb server and measures the real
# window on it (window_bench.py: input to screen, a fast drag, undo and redo, the
# recovery copy off and on, idle CPU,
# start-up against a bare SDL window).
#
# usage: run_window_bench.sh BUILD_DIR [input] [recovery] [idle] [startup]
# BUILD_DIR holds tamsel, tamsel_timed, bare_window and drive_window.
# The work folder (logs of each run) is kept when a run fails.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [input] [recovery] [idle] [startup]" >&2
    exit 2
fi
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/window/private_xvfb.sh
. "$here/../../tests/window/private_xvfb.sh"

for tool in Xvfb python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "window bench: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
for program in tamsel tamsel_timed bare_window drive_window; do
    if [ ! -x "$build/$program" ]; then
        echo "window bench: $build/$program is missing; build it first with -DTAMSEL_BENCH=ON, as make build does (drive_window needs libxtst-dev)" >&2
        exit 1
    fi
done

root=$(mktemp -d /tmp/tamsel-window-bench.XXXXXX)
xvfb_pid=""
trap stop_private_xvfb EXIT
trap 'exit 130' INT TERM

start_private_xvfb "$root" "window bench" || exit 1

python3 "$here/window_bench.py" "$build" "$root" "$@"
status=$?
if [ "$status" -eq 0 ]; then
    rm -rf "$root"
else
    echo "window bench: logs kept in $root"
fi
exit "$status"
