#!/bin/bash
# The window benchmarks: starts a private Xvfb server and measures the real
# window on it (window_bench.py: input to screen, a fast drag, idle CPU,
# start-up against a bare SDL window).
#
# usage: run_window_bench.sh BUILD_DIR [input] [idle] [startup]
# BUILD_DIR holds tamsel, tamsel_timed, bare_window and drive_window.
# The work folder (logs of each run) is kept when a run fails.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [input] [idle] [startup]" >&2
    exit 2
fi
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "window bench: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
for program in tamsel tamsel_timed bare_window drive_window; do
    if [ ! -x "$build/$program" ]; then
        echo "window bench: $build/$program is missing; build it first (drive_window needs libxtst-dev)" >&2
        exit 1
    fi
done

root=$(mktemp -d /tmp/tamsel-window-bench.XXXXXX)
xvfb_pid=""
clean_up() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
trap clean_up EXIT
trap 'exit 130' INT TERM

# -displayfd: the server takes the first free display number and reports it
# once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$root/display" >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 100); do
    display=$(head -n 1 "$root/display" 2>/dev/null)
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$display" ]; then
    echo "window bench: Xvfb did not start; its log:" >&2
    cat "$root/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"
echo "window bench: Xvfb on $DISPLAY, work folder $root"

python3 "$here/window_bench.py" "$build" "$root" "$@"
status=$?
if [ "$status" -eq 0 ]; then
    rm -rf "$root"
else
    echo "window bench: logs kept in $root"
fi
exit "$status"
