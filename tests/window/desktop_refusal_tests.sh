#!/bin/bash
# What reaches a user who starts tamsel from the desktop rather than from a
# terminal: a refused file shown in a message box as well as on standard
# error, and a display that cannot be opened explained on standard error.
#
# usage: desktop_refusal_tests.sh PATH/TO/tamsel
# send_close_request must sit next to the binary (the build puts it there).
# Exits 0 when every case passes; on a failure the work folder is kept.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 PATH/TO/tamsel" >&2
    exit 2
fi
binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
close_tool=$(dirname "$binary")/send_close_request
# shellcheck source=private_xvfb.sh
. "$here/private_xvfb.sh"

for tool in Xvfb xwininfo script; do
    if ! command -v "$tool" >/dev/null; then
        echo "desktop refusal tests: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
# SDL's message box draws with the X server's core fonts; a bare Xvfb has none
# that it takes.
if [ ! -e /usr/share/fonts/X11/misc/fonts.dir ]; then
    echo "desktop refusal tests: xfonts-base is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
for file in "$binary" "$close_tool"; do
    [ -x "$file" ] || { echo "desktop refusal tests: $file is missing; build it first" >&2; exit 1; }
done

root=$(mktemp -d /tmp/tamsel-desktop.XXXXXX)
prog_pid=""
failures=0
clean_up() {
    [ -n "$prog_pid" ] && kill -9 "$prog_pid" 2>/dev/null
    stop_private_xvfb
}
trap clean_up EXIT
trap 'exit 130' INT TERM

fail() {
    echo "  FAIL: $*"
    failures=$((failures + 1))
}

start_private_xvfb "$root" "desktop refusal tests" || exit 1
: >"$root/forest_tiles.blk"
# An X display number with no server behind it: :99, or the next free one.
number=99
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
BoxTitle="Tamsel cannot start"

# The id of the top-level window titled $BoxTitle, empty when there is none.
# (xdotool's search cannot match the box: SDL gives its name as UTF8_STRING.)
box_window() {
    xwininfo -root -children 2>/dev/null | awk -v title="\"$BoxTitle\":" '$2 " " $3 " " $4 == title { print $1 }'
}

# ---- a refused file, standard error not a terminal -----------------------------
# Each: what, the argument, words stderr must hold (|-separated).
refusal_cases=(
    "a name the editor cannot type | $root/forest_tiles.blk | the editor cannot use this name|tamsel-blk copy FILE -o NAME.BLK"
    "a missing file                | $root/MISSING.BLK      | MISSING.BLK: No such file or directory"
)

echo "refusal shown in a message box"
for line in "${refusal_cases[@]}"; do
    IFS='|' read -r what argument words <<<"$line"
    what=${what%"${what##*[! ]}"} argument=${argument// /} words=${words# }
    "$binary" "$argument" >"$root/out.txt" 2>"$root/err.txt" </dev/null &
    prog_pid=$!
    box=""
    for _ in $(seq 50); do
        box=$(box_window)
        [ -n "$box" ] && break
        kill -0 "$prog_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$box" ]; then
        fail "$what: no window titled \"$BoxTitle\" appeared"
    else
        echo "  $what: box $box ($(xwininfo -id "$box" | awk '/Width:/ { w = $2 } /Height:/ { print w "x" $2 }'))"
        kill -0 "$prog_pid" 2>/dev/null || fail "$what: the program did not wait for the box to be closed"
        "$close_tool" "$box" || fail "$what: cannot send the box a close request"
    fi
    status=timeout
    for _ in $(seq 50); do
        if ! kill -0 "$prog_pid" 2>/dev/null; then
            wait "$prog_pid"
            status=$?
            break
        fi
        sleep 0.1
    done
    [ "$status" = timeout ] && kill -9 "$prog_pid" 2>/dev/null
    prog_pid=""
    [ "$status" = 2 ] || fail "$what: status $status after the box closed, expected 2"
    [ -z "$(box_window)" ] || fail "$what: the box is still there after the program ended"
    IFS='|' read -r -a expected <<<"$words"
    for word in "${expected[@]}"; do
        grep -qF -- "$word" "$root/err.txt" || fail "$what: stderr lacks \"$word\": $(head -c 300 "$root/err.txt")"
    done
    [ -s "$root/out.txt" ] && fail "$what: stdout is not empty"
done

# ---- where no box belongs -------------------------------------------------------
# Standard error on a terminal (the user reads it there), and no display to
# show a box on: only standard error, ending at once with status 2.
echo "refusal on standard error only"
tty_command="$(printf '%q' "$binary") $(printf '%q' "$root/forest_tiles.blk")"
quiet_cases=(
    "stderr is a terminal       | timeout 10 script -qec $(printf '%q' "$tty_command") /dev/null"
    "no display for a box either | env -u WAYLAND_DISPLAY DISPLAY=:$number timeout 10 $binary $root/forest_tiles.blk"
)
for line in "${quiet_cases[@]}"; do
    IFS='|' read -r what command <<<"$line"
    what=${what%"${what##*[! ]}"}
    started=$EPOCHREALTIME
    eval "$command" >"$root/out.txt" 2>"$root/err.txt" </dev/null
    status=$?
    took=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    echo "  $what: status $status in $took s"
    [ "$status" = 2 ] || fail "$what: status $status, expected 2"
    [ -z "$(box_window)" ] || fail "$what: a message box appeared"
    grep -qF "tamsel-blk copy FILE -o NAME.BLK" "$root/out.txt" "$root/err.txt" ||
        fail "$what: the refusal was not written: $(head -c 300 "$root/err.txt")"
done

# ---- a display that cannot be opened ----------------------------------------------
# No X server on the display named, or no display at all for SDL's x11
# driver: the editor's one line on stdout, SDL's reason as one line on stderr.
echo "display that cannot be opened"
no_display_cases=(
    "DISPLAY=:$number, no server  | env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER DISPLAY=:$number"
    "SDL's x11 driver, no display | env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11"
)
for line in "${no_display_cases[@]}"; do
    IFS='|' read -r what command <<<"$line"
    what=${what%"${what##*[! ]}"}
    (cd "$root" && eval "timeout 10 $command $(printf '%q' "$binary")") >"$root/out.txt" 2>"$root/err.txt" </dev/null
    status=$?
    echo "  $what: status $status, stderr: $(head -c 200 "$root/err.txt")"
    [ "$status" = 1 ] || fail "$what: status $status, expected 1"
    printf 'VGA required to run Tamsel\n' | cmp -s - "$root/out.txt" ||
        fail "$what: stdout is $(od -c "$root/out.txt" | head -3)"
    if [ "$(wc -l <"$root/err.txt")" != 1 ] || ! grep -qE '^tamsel: no window could be opened: .+' "$root/err.txt"; then
        fail "$what: stderr is not one line with the reason: $(head -c 300 "$root/err.txt")"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "desktop refusal tests: $failures failed; work folder $root"
    exit 1
fi
rm -rf "$root"
echo "desktop refusal tests: all passed"
