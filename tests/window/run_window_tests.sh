#!/bin/bash
# Drives the real tamsel binary in a real X window: starts a private Xvfb
# server, runs the program in a fresh folder per test, clicks and types with
# xdotool (real XTEST input), reads the window back with ImageMagick's
# `import` and checks pixels, files, standard output and exit status.
#
# usage: run_window_tests.sh PATH/TO/tamsel [--skip TEST]... [TEST...]
# Runs every test, or only the tests named (e.g. "save close_during_prompt"),
# leaving out those given with --skip.
# send_close_request and send_motion_flood must sit next to the binary (the
# build puts them there).
# Exits 0 when every test passes. On a failure the work folder (screenshots
# as .rgb and .png, the program's output) is kept and its path printed.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 PATH/TO/tamsel [--skip TEST]... [TEST...]" >&2
    exit 2
fi
binary=$(realpath "$1")
shift
skipped_tests=()
while [ "${1:-}" = --skip ] && [ $# -ge 2 ]; do
    skipped_tests+=("$2")
    shift 2
done
chosen_tests=("$@")
here=$(cd "$(dirname "$0")" && pwd)
close_tool=$(dirname "$binary")/send_close_request
flood_tool=$(dirname "$binary")/send_motion_flood
screen_check="$here/screen_check.py"
block_file="$here/block_file.py"
# shellcheck source=private_xvfb.sh
. "$here/private_xvfb.sh"

for tool in Xvfb xdotool import convert python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "window tests: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
for file in "$binary" "$close_tool" "$flood_tool"; do
    if [ ! -x "$file" ]; then
        echo "window tests: $file is missing; build the tamsel, send_close_request and send_motion_flood targets" >&2
        exit 1
    fi
done

root=$(mktemp -d /tmp/tamsel-window.XXXXXX)
# The editors' recovery copies go to a state folder of this run, never the user's.
export XDG_STATE_HOME="$root/state"
xvfb_pid=""
prog_pid=""
failures=0

stop_program() {
    if [ -n "$prog_pid" ]; then
        kill "$prog_pid" 2>/dev/null
        sleep 0.1
        kill -9 "$prog_pid" 2>/dev/null
        wait "$prog_pid" 2>/dev/null
        prog_pid=""
    fi
}

clean_up() {
    stop_program
    stop_private_xvfb
}
trap clean_up EXIT
trap 'exit 130' INT TERM

# ---- the X server --------------------------------------------------------------

start_private_xvfb "$root" "window tests" || exit 1

# ---- the program and its window ----------------------------------------------------

dir=""          # the current test's folder, the program's working folder
win=""          # the program's window
width=0 height=0 scale=1 ox=0 oy=0
shot_count=0

fail() {
    echo "  FAIL: $*"
    return 1
}

# Starts the program in $dir with the arguments given, as a user would from a
# shell: the default video driver choice, no Wayland. Its pid is the
# program's own (exec).
# A script's background jobs start with Ctrl+C ignored, and Python ignores
# SIGPIPE; a program started from a terminal has both at their defaults, and
# so has this one: the exec wrapper puts them back before the program starts.
# With --closed-pipe first, standard output is a pipe whose reader has gone.
start_program() {
    local output=file
    if [ "${1:-}" = --closed-pipe ]; then
        output=--closed-pipe
        shift
    fi
    (cd "$dir" && exec python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
if sys.argv[1] == "--closed-pipe":
    reader, writer = os.pipe()
    os.dup2(writer, 1)
    os.close(writer)
    os.close(reader)
os.execvp(sys.argv[2], sys.argv[2:])' "$output" env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$binary" "$@" \
        >stdout.txt 2>stderr.txt) &
    prog_pid=$!
}

program_running() {
    local state
    state=$(sed 's/^.*) //' "/proc/$prog_pid/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Window size and where the screen lies in it: the largest whole factor that
# fits, centred.
measure_window() {
    local geometry
    geometry=$(timeout 5 xdotool getwindowgeometry --shell "$win") || return 1
    layout_for "$(sed -n 's/^WIDTH=//p' <<<"$geometry")" "$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
}

# The layout of a window of WIDTH x HEIGHT pixels.
layout_for() {
    width=$1 height=$2
    local sx=$((width / 640)) sy=$((height / 480))
    scale=$((sx < sy ? sx : sy))
    [ "$scale" -lt 1 ] && scale=1
    ox=$(((width - 640 * scale) / 2))
    oy=$(((height - 480 * scale) / 2))
}

# The program's visible window titled Tamsel (with the file's name and the
# unsaved mark, when there are such) that can hold the screen (SDL may
# replace its first window while it sets up).
# 1 while the program runs under another process (prog_pid is not its own):
# its window is then found by its title alone.
find_by_title=0

find_window() {
    local w candidates owner=(--pid "$prog_pid")
    [ "$find_by_title" -eq 1 ] && owner=()
    for _ in $(seq 100); do
        if ! program_running; then
            fail "the program ended before its window appeared; stdout: $(head -c 300 "$dir/stdout.txt"); stderr: $(head -c 300 "$dir/stderr.txt")"
            return 1
        fi
        candidates=$(timeout 5 xdotool search --onlyvisible "${owner[@]}" --name '^[*]?Tamsel( - .*)?$' 2>/dev/null)
        for w in $candidates; do
            win=$w
            if measure_window && [ "$width" -ge 640 ] && [ "$height" -ge 480 ]; then
                return 0
            fi
        done
        sleep 0.1
    done
    fail "no visible window titled Tamsel of at least 640x480 within 10 s"
}

take_shot() {
    timeout 10 import -window "$win" -depth 8 "rgb:$1" 2>"$1.log"
}

# expect DESCRIPTION CHECK... : screenshots until the checks hold (up to about
# 3 s, so that a slow repaint is not mistaken for a wrong one); on failure
# prints what differed and keeps the screenshot as a PNG next to the raw one.
expect() {
    local description=$1 out=""
    shift
    shot_count=$((shot_count + 1))
    local shot="$dir/shot-$shot_count.rgb"
    for _ in $(seq 20); do
        if take_shot "$shot"; then
            out=$(python3 "$screen_check" "$shot" "$width" "$height" "$scale" "$ox" "$oy" "$@") && return 0
        else
            out="import failed: $(cat "$shot.log")"
        fi
        sleep 0.1
    done
    convert -size "${width}x${height}" -depth 8 "rgb:$shot" "${shot%.rgb}.png" 2>/dev/null
    fail "$description (window ${width}x${height}, scale $scale, offset $ox,$oy)"
    echo "$out" | sed 's/^/    /'
    echo "    screenshot: ${shot%.rgb}.png"
    return 1
}

# The window pixel at the middle of screen pixel (x, y).
window_x() { echo $((ox + $1 * scale + scale / 2)); }
window_y() { echo $((oy + $1 * scale + scale / 2)); }

# A left click at screen pixel (x, y), held long enough for the poll to see it.
click() {
    timeout 5 xdotool mousemove --window "$win" --sync "$(window_x "$1")" "$(window_y "$2")" &&
        sleep 0.05 &&
        timeout 5 xdotool mousedown 1 && sleep 0.1 &&
        timeout 5 xdotool mouseup 1 && sleep 0.1
}

type_text() { timeout 10 xdotool type --delay 40 "$1"; }
press_key() { timeout 5 xdotool key "$1"; }

# Waits for the program to end by itself; sets exit_status.
wait_for_exit() {
    local seconds=$1
    for _ in $(seq $((seconds * 10))); do
        if ! program_running; then
            wait "$prog_pid"
            exit_status=$?
            prog_pid=""
            return 0
        fi
        sleep 0.1
    done
    fail "the program is still running ${seconds} s later"
}

# ---- screen facts ---------------------------------------------------------------------

grey="182,182,182"
black="0,0,0"
red="255,0,0"
prompt_area="301,283-619,350"

# A grid line in place, i.e. the start-up screen has been drawn.
grid_drawn="grid line at (0,55)|0,55=$grey"

# The inside of edit grid cell (c, r) as a screen area.
cell() { echo "$((10 * $1 + 1)),$((10 * $2 + 1))-$((10 * $1 + 9)),$((10 * $2 + 9))"; }
swatch_fill() { echo "$((40 * $1 + 10)),370-$((40 * $1 + 30)),420"; }

# Checks that the window outside the scaled screen is black, one per side
# where the window is larger than the screen.
bars() {
    local right=$((ox + 640 * scale)) bottom=$((oy + 480 * scale))
    if [ "$ox" -gt 0 ]; then echo "left bar|win:0,0-$((ox - 1)),$((height - 1))=$black"; fi
    if [ "$right" -lt "$width" ]; then echo "right bar|win:$right,0-$((width - 1)),$((height - 1))=$black"; fi
    if [ "$oy" -gt 0 ]; then echo "top bar|win:0,0-$((width - 1)),$((oy - 1))=$black"; fi
    if [ "$bottom" -lt "$height" ]; then echo "bottom bar|win:0,$bottom-$((width - 1)),$((height - 1))=$black"; fi
}

pick_colour() { click $((40 * $1 + 20)) 390; }
pick_block() { click 320 $((31 + 31 * $1 + 10)); }
paint_cell() { click $((10 * $1 + 5)) $((10 * $2 + 5)); }

# Starts the program in a new folder (with the arguments given: --closed-pipe
# first for start_program, then the program's own), finds its window, waits
# for the first picture and gives the window the keyboard.
start_editor() {
    start_program "$@"
    find_window || return 1
    expect "start-up screen drawn" "$grid_drawn" || return 1
    timeout 5 xdotool windowfocus --sync "$win" || fail "cannot focus the window"
}

# Runs the command that opens a prompt (a click, a close request) and waits
# for the prompt to show, so that the keys typed next reach the prompt rather
# than the poll, which drops them.
open_prompt() {
    "$@" || return 1
    expect "a prompt appears in the prompt area" "prompt area shows text|$prompt_area!=$black" || return 1
    sleep 0.2
}

# ---- the tests ----------------------------------------------------------------------------

# Displays that show nothing: none at all, and SDL's drivers that draw into
# memory only. Each: the one-line message, status 1 and the reason as one
# line on stderr.
no_display_cases=(
    "no X display       | env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11"
    "SDL's dummy driver | env SDL_VIDEODRIVER=dummy"
    "SDL's offscreen    | env SDL_VIDEODRIVER=offscreen"
)

test_no_display() {
    local line what command ok=0
    for line in "${no_display_cases[@]}"; do
        IFS='|' read -r what command <<<"$line"
        what=${what%"${what##*[! ]}"}
        # shellcheck disable=SC2086
        timeout 10 $command "$binary" >"$dir/stdout.txt" 2>"$dir/stderr.txt"
        local status=$?
        [ "$status" -eq 1 ] || { fail "$what: exit status $status, expected 1"; ok=1; }
        if ! printf 'VGA required to run Tamsel\n' | cmp -s - "$dir/stdout.txt"; then
            fail "$what: stdout is $(od -c "$dir/stdout.txt" | head -5), expected exactly \"VGA required to run Tamsel\\n\""
            ok=1
        fi
        if [ "$(wc -l <"$dir/stderr.txt")" != 1 ] || ! grep -qE '^tamsel: no window could be opened: .+' "$dir/stderr.txt"; then
            fail "$what: stderr is not one line with the reason: $(head -c 500 "$dir/stderr.txt")"
            ok=1
        fi
    done
    return $ok
}

test_start_up() {
    start_editor || return 1
    echo "  window ${width}x${height}, scale $scale, offset $ox,$oy"
    local picture=(
        "$grid_drawn"
        "grid line at (300,10)|300,10=$grey"
        "grid corner (0,0)|0,0=$grey"
        "swatch 12 fill|$(swatch_fill 12)=$red"
        "swatch 15 fill up to the right edge|625,370-639,420=255,255,255"
        "background right of the menu panel|545,100-639,275=$black"
        "prompt area|$prompt_area=$black"
        "background below the title|0,464-639,479=$black"
        "empty cell (0,0)|$(cell 0 0)=$black"
    )
    local checks=()
    mapfile -t checks < <(bars)
    expect "start-up screen" "${picture[@]}" "${checks[@]}" || return 1

    # A window size that is no whole multiple of the screen: a smaller whole
    # factor, bars on all four sides, and clicks still land on the right
    # screen pixels.
    timeout 5 xdotool windowsize --sync "$win" 1000 700 || { fail "cannot resize the window"; return 1; }
    measure_window || return 1
    echo "  resized: window ${width}x${height}, scale $scale, offset $ox,$oy"
    [ "$scale" -eq 1 ] && [ "$ox" -gt 0 ] && [ "$oy" -gt 0 ] ||
        { fail "the resized window is ${width}x${height}: no test of the bars"; return 1; }
    mapfile -t checks < <(bars)
    expect "letterboxed screen after resizing" "${picture[@]}" "${checks[@]}" || return 1
    pick_colour 9 && paint_cell 10 10 || return 1
    expect "painting in the letterboxed window" \
        "cell (10,10) painted colour 9|$(cell 10 10)=0,0,255" \
        "grid line left of cell (10,10)|100,100-100,110=$grey" \
        "cell (11,10) left alone|$(cell 11 10)=$black" \
        "cell (10,11) left alone|$(cell 10 11)=$black"
}

test_paint() {
    start_editor || return 1
    pick_colour 12 && paint_cell 4 7 || return 1
    expect "cell (4,7) painted with colour 12" \
        "cell (4,7)|$(cell 4 7)=$red" \
        "thumbnail of block 0 pixel (315,38)|315,38=$red" \
        "grid lines around cell (4,7)|40,70-50,70=$grey" \
        "unpainted cell (5,7)|$(cell 5 7)=$black" \
        "unpainted thumbnail pixel (316,38)|316,38=$black" || return 1

    # Dragging with the button held paints every cell the pointer crosses.
    local x
    timeout 5 xdotool mousemove --window "$win" --sync "$(window_x 65)" "$(window_y 125)" &&
        timeout 5 xdotool mousedown 1 || return 1
    for x in 75 85 95 105 115; do
        sleep 0.05
        timeout 5 xdotool mousemove --window "$win" --sync "$(window_x $x)" "$(window_y 125)" || return 1
    done
    sleep 0.1
    timeout 5 xdotool mouseup 1 || return 1
    expect "drag across cells (6..11,12)" \
        "cells (6,12)..(11,12)|61,121-119,129!=$black" \
        "cell (6,12)|$(cell 6 12)=$red" "cell (8,12)|$(cell 8 12)=$red" \
        "cell (9,12)|$(cell 9 12)=$red" "cell (11,12)|$(cell 11 12)=$red" \
        "cell (12,12) left alone|$(cell 12 12)=$black" \
        "thumbnail row of the drag|317,43-322,43=$red"
}

test_colour_level() {
    start_editor || return 1
    pick_colour 1 || return 1
    open_prompt click 48 309 || return 1
    type_text 63 && press_key Return || return 1
    expect "colour 1 with red level 63" \
        "ColourSample|122,303-140,348=255,0,182" \
        "swatch 1 fill|$(swatch_fill 1)=255,0,182" \
        "swatch 12 fill unchanged|$(swatch_fill 12)=$red"
}

test_save() {
    start_editor || return 1
    pick_block 3 && pick_colour 12 && paint_cell 2 5 || return 1
    expect "cell (2,5) of block 3 painted" "cell (2,5)|$(cell 2 5)=$red" || return 1
    open_prompt click 475 167 || return 1
    type_text ab12 && press_key Return || return 1
    expect "prompt cleared after saving" "prompt area|$prompt_area=$black" || return 1
    local out
    [ -e "$dir/AB12.BLK" ] || { fail "no AB12.BLK in $dir: $(ls "$dir" | tr '\n' ' ')"; return 1; }
    out=$(python3 "$block_file" check "$dir/AB12.BLK" 3,2,5=12) ||
        { fail "AB12.BLK differs:"; echo "$out" | sed 's/^/    /'; return 1; }
    local byte
    byte=$(od -An -tu1 -j 5530 -N 1 "$dir/AB12.BLK" | tr -d ' ')
    [ "$byte" = 12 ] || fail "byte 5530 of AB12.BLK is $byte, expected 12"
}

test_load() {
    start_editor || return 1
    python3 "$block_file" write "$dir/LD5.BLK" 0,0,0=5 pal:5=10,20,30 || return 1
    open_prompt click 475 200 || return 1
    type_text ld5 && press_key Return || return 1
    expect "LD5.BLK loaded" \
        "cell (0,0) in the loaded colour 5|$(cell 0 0)=40,81,121" \
        "swatch 5 in the loaded colour|$(swatch_fill 5)=40,81,121" \
        "thumbnail of block 0 pixel (311,31)|311,31=40,81,121" \
        "cell (1,0) still empty|$(cell 1 0)=$black" \
        "swatch 12 unchanged|$(swatch_fill 12)=$red" \
        "prompt area cleared|$prompt_area=$black"
}

# `tamsel levels/Ld7.blk` from another folder: the editor starts in the
# file's folder with the file loaded and its name, in capitals, in the
# FileField; a save then lands in that folder.
test_load_at_start() {
    mkdir -p "$dir/levels"
    python3 "$block_file" write "$dir/levels/Ld7.blk" 0,0,0=5 pal:5=10,20,30 || return 1
    start_editor levels/Ld7.blk || return 1
    expect "Ld7.blk loaded at start-up" \
        "cell (0,0) in the loaded colour 5|$(cell 0 0)=40,81,121" \
        "swatch 5 in the loaded colour|$(swatch_fill 5)=40,81,121" \
        "thumbnail of block 0 pixel (311,31)|311,31=40,81,121" \
        "cell (1,0) still empty|$(cell 1 0)=$black" \
        "swatch 12 unchanged|$(swatch_fill 12)=$red" \
        "the name LD7.BLK at columns 64..70|504,64-559,79!=$black" \
        "blank after the name, columns 71..75|560,64-599,79=$black" \
        "closing bracket moved to column 76 by the file's name|600,64-607,79!=$black" \
        "prompt area empty|$prompt_area=$black" || return 1
    open_prompt click 475 167 || return 1
    type_text sv && press_key Return || return 1
    expect "prompt cleared after saving" "prompt area|$prompt_area=$black" || return 1
    local out
    [ -e "$dir/levels/SV.BLK" ] || { fail "no SV.BLK in $dir/levels: $(ls "$dir" "$dir/levels" | tr '\n' ' ')"; return 1; }
    out=$(python3 "$block_file" check "$dir/levels/SV.BLK" 0,0,0=5 pal:5=10,20,30) ||
        { fail "SV.BLK differs from the file loaded at start-up:"; echo "$out" | sed 's/^/    /'; return 1; }
}

# The farewell screen on stdout after a confirmed Quit.
check_farewell() {
    local out="$dir/stdout.txt" ok=0
    grep -q "Thanks for using Tamsel" "$out" || { fail "stdout lacks \"Thanks for using Tamsel\""; ok=1; }
    grep -q "▓" "$out" || { fail "stdout lacks the frame character ▓"; ok=1; }
    python3 -c 'import sys; open(sys.argv[1], encoding="utf-8").read()' "$out" 2>/dev/null ||
        { fail "stdout is not UTF-8"; ok=1; }
    if grep -n '[[:space:]]$' "$out" >/dev/null; then
        fail "lines with trailing blanks: $(grep -n '[[:space:]]$' "$out" | cut -d: -f1 | tr '\n' ' ')"
        ok=1
    fi
    [ "$ok" -eq 0 ] || echo "    stdout: $out"
    return $ok
}

test_quit() {
    start_editor || return 1
    open_prompt click 475 231 || return 1
    type_text n || return 1
    expect "Quit prompt gone after n" "prompt area|$prompt_area=$black" || return 1
    program_running || { fail "the program ended after answering n"; return 1; }
    # Back to editing: a paint still works.
    pick_colour 12 && paint_cell 1 1 || return 1
    expect "painting after answering n" "cell (1,1)|$(cell 1 1)=$red" || return 1

    open_prompt click 475 231 || return 1
    type_text y || return 1
    wait_for_exit 5 || return 1
    [ "$exit_status" -eq 0 ] || { fail "exit status $exit_status after Y, expected 0"; return 1; }
    check_farewell
}

test_close_request() {
    start_editor || return 1
    open_prompt timeout 5 "$close_tool" "$win" || return 1
    type_text n || return 1
    expect "Quit prompt gone after n" "prompt area|$prompt_area=$black" || return 1
    program_running || { fail "the program ended after answering n to the close request"; return 1; }

    open_prompt timeout 5 "$close_tool" "$win" || return 1
    type_text y || return 1
    wait_for_exit 5 || return 1
    [ "$exit_status" -eq 0 ] || { fail "exit status $exit_status after Y, expected 0"; return 1; }
    check_farewell
}

cpu_ticks() { sed 's/^.*) //' "/proc/$prog_pid/stat" | awk '{print $12 + $13}'; }

test_idle_cpu() {
    start_editor || return 1
    sleep 0.5
    local hz before after
    hz=$(getconf CLK_TCK)
    before=$(cpu_ticks) || return 1
    sleep 10
    after=$(cpu_ticks) || return 1
    program_running || { fail "the program ended while idle"; return 1; }
    local percent
    percent=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / 10 }')
    echo "  idle CPU: $((after - before)) ticks of 1/$hz s in 10 s = $percent %"
    awk -v p="$percent" 'BEGIN { exit !(p <= 5) }' || fail "idle CPU $percent % is above 5 %"
}

# ---- stress: the window changing under a drag, the pointer leaving, keys and
# close requests arriving at awkward moments ----------------------------------------

# Moves the pointer to window pixel (x, y), or to the middle of edit grid cell
# (c, r); with the button held each move is one step of a drag.
move_in_window() { timeout 5 xdotool mousemove --window "$win" --sync "$1" "$2"; }
move_to_cell() { move_in_window "$(window_x $((10 * $1 + 5)))" "$(window_y $((10 * $2 + 5)))"; }

# Checks for every cell of the edit grid, one per line: the cells listed in
# PAINTED ("c,r c,r ...") have COLOUR, those in UNCHECKED may have anything,
# all others are empty.
grid_checks() {
    local colour=$1 painted=" $2 " unchecked=" ${3:-} " c r
    for ((r = 0; r < 30; r++)); do
        for ((c = 0; c < 30; c++)); do
            local area="$((10 * c + 1)),$((10 * r + 1))-$((10 * c + 9)),$((10 * r + 9))"
            if [[ $painted == *" $c,$r "* ]]; then
                echo "cell ($c,$r) painted|$area=$colour"
            elif [[ $unchecked != *" $c,$r "* ]]; then
                echo "cell ($c,$r) empty|$area=$black"
            fi
        done
    done
}

# Saves through the SAVE prompt as NAME and checks the file against the
# block_file.py cell list that follows.
save_and_check() {
    local name=$1 upper
    shift
    upper=$(tr a-z A-Z <<<"$name")
    open_prompt click 475 167 || return 1
    type_text "$name" && press_key Return || return 1
    expect "prompt cleared after saving $upper.BLK" "prompt area|$prompt_area=$black" || return 1
    local out
    out=$(python3 "$block_file" check "$dir/$upper.BLK" "$@") ||
        { fail "$upper.BLK differs:"; echo "$out" | sed 's/^/    /'; return 1; }
}

# The screen pixel under window pixel (x, y), as the program maps it:
# clamped to the screen.
screen_x() { local p=$(($1 - ox)); p=$((p < 0 ? 0 : p / scale)); echo $((p > 639 ? 639 : p)); }
screen_y() { local p=$(($1 - oy)); p=$((p < 0 ? 0 : p / scale)); echo $((p > 479 ? 479 : p)); }

# Waits until the window shows exactly the picture in the screenshot REFERENCE.
expect_same_picture() {
    local description=$1 reference=$2
    shot_count=$((shot_count + 1))
    local shot="$dir/shot-$shot_count.rgb"
    for _ in $(seq 20); do
        take_shot "$shot" && cmp -s "$shot" "$reference" && return 0
        sleep 0.1
    done
    convert -size "${width}x${height}" -depth 8 "rgb:$shot" "${shot%.rgb}.png" 2>/dev/null
    convert -size "${width}x${height}" -depth 8 "rgb:$reference" "${reference%.rgb}.png" 2>/dev/null
    fail "$description: $(python3 -c '
import sys
a, b, w = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), int(sys.argv[3])
if len(a) != len(b):
    sys.exit(print(f"{len(a)} bytes, expected {len(b)}"))
diff = [i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
i = diff[0]
print(f"{len(diff)} window pixels differ, the first at ({i // 3 % w},{i // 3 // w}):",
      f"{tuple(a[i:i + 3])}, expected {tuple(b[i:i + 3])}")' "$shot" "$reference" "$width" 2>&1)"
    echo "    screenshot: ${shot%.rgb}.png, expected: ${reference%.rgb}.png"
    return 1
}

# A drag along row 12 with the window resized, unmapped and mapped, and
# minimized between moves. The window keeps its place (no window manager),
# so the resting pointer keeps its window pixel; each size is chosen so that
# this pixel lies over a cell of row 12 that the drag has already painted,
# under both the old and the new layout. The cells painted are then the cells
# moved to, whether or not the program hears of the pointer's place in the
# new layout before the next move.
test_resize_while_painting() {
    start_editor || return 1
    pick_colour 12 || return 1
    local row=12 first=3 last=15 steps=(
        "move 3" press "move 4"
        "size 760 730" "move 5" "move 6"
        "size 1400 970" "move 7" "move 8"
        "size 1000 740" "move 9" "move 10"
        unmap "move 11" minimize "move 12"
        "size 1400 980" "move 13" "move 14" "move 15"
        release
    )
    # pointer_x, pointer_y: where the last move put the pointer in the window
    local step visited="" checks=() c check_size=0 asked_w asked_h pointer_x pointer_y
    for step in "${steps[@]}"; do
        set -- $step
        case $1 in
        move)
            [ "$check_size" -eq 1 ] || sleep 0.03
            pointer_x=$(window_x $((10 * $2 + 5))) pointer_y=$(window_y $((10 * row + 5)))
            move_in_window "$pointer_x" "$pointer_y" || return 1
            visited+=" $2,$row"
            if [ "$check_size" -eq 1 ]; then
                measure_window || return 1
                [ "$width" -eq "$asked_w" ] && [ "$height" -eq "$asked_h" ] ||
                    { fail "asked for a ${asked_w}x$asked_h window, got ${width}x$height"; return 1; }
                # Painted so far: the cells visited; the rest of the row's
                # path is still to come; nothing else.
                local unvisited="" k
                for ((k = first; k <= last; k++)); do
                    [[ " $visited " == *" $k,$row "* ]] || unvisited+=" $k,$row"
                done
                mapfile -t checks < <(grid_checks "$red" "$visited" "$unvisited"; bars)
                expect "drawn at scale $scale in the ${width}x$height window, mid-drag" \
                    "$grid_drawn" "swatch 15|$(swatch_fill 15)=255,255,255" "${checks[@]}" || return 1
                check_size=0
            fi
            ;;
        press) timeout 5 xdotool mousedown 1 || return 1 ;;
        release) sleep 0.1 && timeout 5 xdotool mouseup 1 || return 1 ;;
        size)
            # The next move follows at once, so that its motion may reach
            # the program together with the news of the new size; the
            # picture and the size are checked after it.
            asked_w=$2 asked_h=$3 check_size=1
            layout_for "$2" "$3"
            local sx sy
            sx=$(screen_x "$pointer_x") sy=$(screen_y "$pointer_y")
            if [ "$sx" -ge 300 ] || [ $((sy / 10)) -ne "$row" ] || [[ " $visited " != *" $((sx / 10)),$row "* ]]; then
                fail "test set-up: in a ${2}x$3 window the resting pointer would be over screen ($sx,$sy), not a painted cell of row $row"
                return 1
            fi
            timeout 5 xdotool windowsize --sync "$win" "$2" "$3" || { fail "cannot resize to $2x$3"; return 1; }
            ;;
        unmap)
            # No window manager: unmapping and mapping again is what
            # minimizing and restoring amount to. The picture must come back
            # whole, so it is compared with the one from just before.
            expect "cells painted before unmapping" "cell (10,$row)|$(cell 10 $row)=$red" || return 1
            local before="$dir/shot-$shot_count.rgb"
            timeout 5 xdotool windowunmap --sync "$win" || { fail "cannot unmap the window"; return 1; }
            sleep 0.2
            program_running || { fail "the program ended while its window was unmapped"; return 1; }
            timeout 5 xdotool windowmap --sync "$win" || { fail "cannot map the window"; return 1; }
            expect_same_picture "the whole picture drawn again after mapping" "$before" || return 1
            ;;
        minimize)
            # An iconify request goes to the window manager; with none, the
            # window should stay as it is. Give a manager time to act.
            timeout 5 xdotool windowminimize "$win" || { fail "xdotool windowminimize failed"; return 1; }
            sleep 0.3
            if timeout 5 xdotool search --onlyvisible --pid "$prog_pid" --name '^[*]?Tamsel( - .*)?$' | grep -qx "$win"; then
                echo "  windowminimize without a window manager: the window stays mapped"
            else
                echo "  windowminimize unmapped the window; mapping it again"
                timeout 5 xdotool windowmap --sync "$win" || { fail "cannot map the window"; return 1; }
            fi
            ;;
        esac
    done

    local painted="" cells=()
    for ((c = first; c <= last; c++)); do
        painted+=" $c,$row"
        cells+=("0,$c,$row=12")
    done
    mapfile -t checks < <(grid_checks "$red" "$painted"; bars)
    expect "exactly cells ($first..$last,$row) painted after the drag" "${checks[@]}" \
        "thumbnail row of the drag|$((311 + first)),$((31 + row))-$((311 + last)),$((31 + row))=$red" \
        "thumbnail left of the drag|$((310 + first)),$((31 + row))=$black" \
        "thumbnail right of the drag|$((312 + last)),$((31 + row))=$black" || return 1
    save_and_check drag "${cells[@]}"
}

# Press over the grid, drag out of the window past an edge, release out
# there, come back over the grid without the button, then click a cell. Each
# case: the edge, the cells of the drag (the button goes down over the
# first), the cells crossed on the way back and the cell clicked. The click
# comes after the way back in the program's queue, so once it shows, the way
# back has been seen too.
leave_cases=(
    "right  | 4,8 5,8 6,8       | 20,8 12,8 7,8 6,9       | 25,3"
    "bottom | 10,20 10,21 10,22 | 10,28 10,25 10,23 11,21 | 25,5"
)

test_pointer_leaves_with_button_held() {
    start_editor || return 1
    local geometry screen_w screen_h wx wy
    geometry=$(timeout 5 xdotool getwindowgeometry --shell "$win") || return 1
    wx=$(sed -n 's/^X=//p' <<<"$geometry") wy=$(sed -n 's/^Y=//p' <<<"$geometry")
    read -r screen_w screen_h < <(timeout 5 xdotool getdisplaygeometry) || return 1
    echo "  window ${width}x$height at $wx,$wy on a ${screen_w}x$screen_h X screen"
    pick_colour 12 || return 1

    local line side drag_cells back_cells clicked painted="" saved=() checks=()
    for line in "${leave_cases[@]}"; do
        IFS='|' read -r side drag_cells back_cells clicked <<<"$line"
        side=${side// /} clicked=${clicked// /}
        local drag=() back=() cell_pos ex ey
        read -ra drag <<<"$drag_cells"
        read -ra back <<<"$back_cells"
        case $side in
        right) ex=$((width + 150)) ey=$(window_y $((10 * ${drag[-1]#*,} + 5))) ;;
        bottom) ex=$(window_x $((10 * ${drag[-1]%,*} + 5))) ey=$((height + 60)) ;;
        esac
        if [ $((wx + ex)) -ge "$screen_w" ] || [ $((wy + ey)) -ge "$screen_h" ]; then
            fail "test set-up: no room on the X screen past the window's $side edge"
            return 1
        fi

        move_to_cell "${drag[0]%,*}" "${drag[0]#*,}" && sleep 0.05 && timeout 5 xdotool mousedown 1 || return 1
        for cell_pos in "${drag[@]:1}"; do
            sleep 0.03
            move_to_cell "${cell_pos%,*}" "${cell_pos#*,}" || return 1
        done
        sleep 0.03
        move_in_window "$ex" "$ey" && sleep 0.1 && timeout 5 xdotool mouseup 1 && sleep 0.1 || return 1
        for cell_pos in "${back[@]}"; do
            move_to_cell "${cell_pos%,*}" "${cell_pos#*,}" && sleep 0.05 || return 1
        done
        paint_cell "${clicked%,*}" "${clicked#*,}" || return 1
        painted+=" ${drag[*]} $clicked"
        mapfile -t checks < <(grid_checks "$red" "$painted")
        expect "after leaving past the $side edge and coming back: the drag's cells and the click's painted, no other" \
            "${checks[@]}" || return 1
    done
    local p
    for p in $painted; do saved+=("0,$p=12"); done
    save_and_check leave "${saved[@]}"
}

# A close request while the SAVE prompt waits is held until the save ends;
# then the Quit question comes.
test_close_during_prompt() {
    start_editor || return 1
    pick_block 2 && pick_colour 12 && paint_cell 7 9 || return 1
    expect "cell (7,9) of block 2 painted" "cell (7,9)|$(cell 7 9)=$red" || return 1
    open_prompt click 475 167 || return 1
    # send_close_request has the server deliver its message before it
    # returns, so the keys typed next come after it.
    timeout 5 "$close_tool" "$win" || { fail "send_close_request failed"; return 1; }
    type_text held7 && press_key Return || return 1
    local quit_text="Quit? (Y/N) text|432,288-519,303!=$black"
    expect "the Quit question after the save" "$quit_text" \
        "save prompt gone|352,288-431,310=$black" || return 1
    local out
    out=$(python3 "$block_file" check "$dir/HELD7.BLK" 2,7,9=12) ||
        { fail "HELD7.BLK differs:"; echo "$out" | sed 's/^/    /'; return 1; }
    sleep 0.2
    type_text n || return 1
    expect "Quit prompt gone after n" "prompt area|$prompt_area=$black" || return 1
    program_running || { fail "the program ended after answering n"; return 1; }
    paint_cell 8 9 || return 1
    expect "painting after answering n" "cell (8,9)|$(cell 8 9)=$red" || return 1

    open_prompt timeout 5 "$close_tool" "$win" || return 1
    expect "the Quit question after the second close request" "$quit_text" || return 1
    type_text y || return 1
    wait_for_exit 5 || return 1
    [ "$exit_status" -eq 0 ] || { fail "exit status $exit_status after y, expected 0"; return 1; }
    check_farewell
}

# A name and Return, then at once about a hundred more keys: the save takes
# the name only, and the keys after Return, dropped by the poll, reach
# neither the screen nor the next prompt.
test_keys_hammered_during_save() {
    start_editor || return 1
    pick_block 5 && pick_colour 12 && paint_cell 3 4 && paint_cell 28 27 || return 1
    expect "cells (3,4) and (28,27) of block 5 painted" \
        "cell (3,4)|$(cell 3 4)=$red" "cell (28,27)|$(cell 28 27)=$red" || return 1
    open_prompt click 475 167 || return 1

    local burst=() k
    for k in a 7 Return q Escape 3 BackSpace z Return 0 x BackSpace Escape m 9 Return; do burst+=("$k"); done
    while [ "${#burst[@]}" -lt 100 ]; do burst+=(b 4 Return Escape k BackSpace 1 w); done
    timeout 20 xdotool key --delay 5 h m 4 Return "${burst[@]}" ||
        { fail "xdotool could not type the keys"; return 1; }
    echo "  typed hm4, Return and ${#burst[@]} more keys"

    # The click comes after the keys in the program's queue: once it has
    # painted, every key has been taken.
    paint_cell 15 15 || return 1
    expect "painting after the keys, the prompt area clear" \
        "cell (15,15)|$(cell 15 15)=$red" "prompt area|$prompt_area=$black" || return 1
    local out
    out=$(python3 "$block_file" check "$dir/HM4.BLK" 5,3,4=12 5,28,27=12) ||
        { fail "HM4.BLK differs:"; echo "$out" | sed 's/^/    /'; return 1; }
    local file others=""
    for file in "$dir"/* "$dir"/.[!.]*; do
        [ -e "$file" ] || continue
        case ${file##*/} in
        HM4.BLK | stdout.txt | stderr.txt | shot-*) ;;
        *) others+=" ${file##*/}" ;;
        esac
    done
    [ -z "$others" ] || { fail "files besides HM4.BLK in the folder:$others"; return 1; }

    # The LOAD prompt must start empty: a known name typed into it loads.
    python3 "$block_file" write "$dir/KN2.BLK" 5,0,0=9 5,29,29=9 pal:9=63,32,0 || return 1
    open_prompt click 475 200 || return 1
    type_text kn2 && press_key Return || return 1
    expect "KN2.BLK loaded" \
        "cell (0,0) in the loaded colour 9|$(cell 0 0)=255,130,0" \
        "cell (29,29) in the loaded colour 9|$(cell 29 29)=255,130,0" \
        "cell (3,4) empty as in KN2.BLK|$(cell 3 4)=$black" \
        "cell (15,15) empty as in KN2.BLK|$(cell 15 15)=$black" \
        "prompt area cleared|$prompt_area=$black"
}

# A key without a character reaches a prompt as two codes, 0 and its scan
# code. The Quit question takes one key: the 0 of an arrow. The scan code
# that is left belongs to the same key press and must not turn up in the
# next prompt as a letter (Up is 72, "H").
test_arrow_key_at_quit() {
    start_editor || return 1
    pick_colour 12 && paint_cell 6 6 || return 1
    open_prompt click 475 231 || return 1
    press_key Up || return 1
    expect "Quit prompt gone after an arrow key" "prompt area|$prompt_area=$black" || return 1
    program_running || { fail "the program ended after an arrow key at the Quit question"; return 1; }
    save_and_check ab 0,6,6=12 || return 1
    local left
    left=$(cd "$dir" && ls -- *.BLK)
    [ "$left" = AB.BLK ] || fail "block files in the folder: $(echo $left), expected AB.BLK alone"
}

# Ctrl+C in the launching terminal is SIGINT to the program: it ends at
# once, even while a prompt waits, and writes nothing.
test_ctrl_c() {
    start_editor || return 1
    open_prompt click 475 167 || return 1
    kill -INT "$prog_pid" || return 1
    wait_for_exit 5 || return 1
    [ "$exit_status" -eq 130 ] || fail "exit status $exit_status after SIGINT, expected 130 (ended by the signal)"
    [ ! -s "$dir/stdout.txt" ] || fail "stdout after Ctrl+C: $(head -c 200 "$dir/stdout.txt")"
}

# With a terminal on standard output the farewell screen is drawn there.
# `script` gives the program a terminal of its own, of the width given. 80
# columns and more: the screen cleared, the rows in terminal colours on a
# black background, the attributes reset and the cursor left at row 14,
# column 1. Narrower: the plain rows, each cut at the width, no escape codes.
farewell_terminals=(100 60)

test_farewell_on_a_terminal() {
    local columns ok=0
    for columns in "${farewell_terminals[@]}"; do
        (cd "$dir" && exec script -qfec "stty cols $columns && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '$binary'" \
            /dev/null >stdout.txt 2>stderr.txt </dev/null) &
        prog_pid=$!
        find_by_title=1
        find_window || return 1
        expect "start-up screen drawn" "$grid_drawn" || return 1
        timeout 5 xdotool windowfocus --sync "$win" || { fail "cannot focus the window"; return 1; }
        open_prompt click 475 231 || return 1
        type_text y || return 1
        wait_for_exit 5 || return 1
        [ "$exit_status" -eq 0 ] || { fail "$columns columns: exit status $exit_status after Y, expected 0"; return 1; }
        cp "$dir/stdout.txt" "$dir/stdout-$columns.txt"
        python3 - "$dir/stdout.txt" "$columns" <<'CHECK' || { fail "the farewell on a terminal of $columns columns differs (stdout: $dir/stdout-$columns.txt)"; ok=1; }
import re, sys
out = open(sys.argv[1], encoding="utf-8", newline="").read()
columns = int(sys.argv[2])
problems = []
if "▓" not in out or "Thanks for using Tamsel" not in out:
    problems.append("the frame or the title is missing")
if columns >= 80:
    start = "\x1b[2J\x1b[H\x1b[40m"
    if not out.startswith(start):
        problems.append(f"does not start by clearing the screen and setting the black background: {out[:30]!r}")
    if not out.rstrip("\r\n").endswith("\x1b[0m\x1b[14;1H"):
        problems.append(f"does not end with the attributes reset and the cursor at row 14, column 1: {out[-40:]!r}")
    codes = re.findall(r"\x1b\[(\d+)m", out)
    if [c for c in codes if c.startswith("4") or c.startswith("10")] != ["40"]:
        problems.append(f"background codes {[c for c in codes if c.startswith('4') or c.startswith('10')]}: expected 40 once")
    colours = set(codes) - {"0", "40"}
    if len(colours) < 3:
        problems.append(f"text colours used: {sorted(colours)}, expected the frame's, the notice's and the contact block's")
else:
    if "\x1b" in out:
        problems.append(f"escape codes in the plain form: {out[:60]!r}")
    # The terminal's own output processing turns "\n" into "\r\n".
    lines = re.split(r"\r*\n", out)
    if lines[-1] != "":
        problems.append(f"does not end with a line break: {out[-20:]!r}")
    lines = lines[:-1]
    if len(lines) != 13:
        problems.append(f"{len(lines)} lines, expected the 13 rows of the screen")
    long = [i + 1 for i, line in enumerate(lines) if len(line) > columns]
    if long:
        problems.append(f"lines longer than {columns} characters: {long}")
    if not lines or lines[0] != "▓" * columns:
        problems.append(f"the top bar is not cut at {columns}: {lines[0] if lines else None!r}")
    if any(line != line.rstrip() for line in lines):
        problems.append("lines with trailing blanks")
for p in problems:
    print("    " + p)
sys.exit(1 if problems else 0)
CHECK
        find_by_title=0
    done
    return $ok
}

# The farewell written to a pipe whose reader has gone (a pager quit before
# the program): lost, and the program still ends with status 0.
test_farewell_to_a_closed_pipe() {
    start_editor --closed-pipe || return 1
    open_prompt click 475 231 || return 1
    type_text y || return 1
    wait_for_exit 5 || return 1
    [ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Y with no reader on standard output, expected 0"
}

# ---- the pointer outside the picture -----------------------------------------------------

# Makes the window 1000 x 700: scale 1 and a black border on every side.
letterbox_window() {
    timeout 5 xdotool windowsize --sync "$win" 1000 700 || { fail "cannot resize the window"; return 1; }
    measure_window || return 1
    [ "$scale" -eq 1 ] && [ "$ox" -ge 100 ] && [ "$oy" -ge 100 ] ||
        { fail "test set-up: the resized window is ${width}x$height, scale $scale, offset $ox,$oy: no border"; return 1; }
    expect "letterboxed screen" "$grid_drawn" "swatch 12 fill|$(swatch_fill 12)=$red" || return 1
}

# Clicks in the black border, each at a screen position off the screen (the
# nearest screen edge is a grid cell or a swatch): none may act.
border_clicks=(
    "left of cell (0,15)    | -40,155"
    "above cell (15,0)      | 155,-30"
    "beside cell (0,0)      | -40,-30"
    "left of swatch 0       | -40,390"
    "right of swatch 15     | 700,390"
)

test_border_click() {
    start_editor || return 1
    letterbox_window || return 1
    pick_colour 12 || return 1
    local line what at
    for line in "${border_clicks[@]}"; do
        IFS='|' read -r what at <<<"$line"
        at=${at// /}
        click "${at%,*}" "${at#*,}" || return 1
    done
    # The click comes after the others in the program's queue: once it has
    # painted, the border clicks have been taken too.
    paint_cell 3 3 || return 1
    local checks=()
    mapfile -t checks < <(grid_checks "$red" "3,3"; bars)
    expect "after the border clicks only cell (3,3) painted, in colour 12" "${checks[@]}" \
        "swatch 15 fill|$(swatch_fill 15)=255,255,255" "swatch 0 fill|$(swatch_fill 0)=$black"
}

# Drags that leave the picture with the button held, in the letterboxed
# window: "c,r" moves to the middle of grid cell (c, r), "@x,y" to screen
# position (x, y) off the screen (in the border, or beyond the window),
# "down" and "up" press and release. Each case: its steps, then the cells
# painted, which end with a click that shows when the steps have been taken.
drag_cases=(
    "into the border and back | 3,10 down 2,10 1,10 @-40,105 @-40,145 @-40,185 1,18 2,18 up 25,1 down up
                              | 3,10 2,10 1,10 1,18 2,18 25,1"
    "out of the window, released out there
                              | 5,4 down 5,3 5,2 @55,-200 @95,-200 9,2 9,3 @95,-200 up 9,2 9,3 10,3 25,3 down up
                              | 5,4 5,3 5,2 9,2 9,3 25,3"
)

test_drag_out_and_back() {
    start_editor || return 1
    letterbox_window || return 1
    local geometry wx wy
    geometry=$(timeout 5 xdotool getwindowgeometry --shell "$win") || return 1
    wx=$(sed -n 's/^X=//p' <<<"$geometry") wy=$(sed -n 's/^Y=//p' <<<"$geometry")
    pick_colour 12 || return 1
    local line what steps cells step painted="" checks=()
    for line in "${drag_cases[@]}"; do
        IFS='|' read -r what steps cells <<<"${line//$'\n'/ }"
        what=${what%"${what##*[! ]}"}
        for step in $steps; do
            case $step in
            down) sleep 0.05 && timeout 5 xdotool mousedown 1 || return 1 ;;
            up) sleep 0.1 && timeout 5 xdotool mouseup 1 || return 1 ;;
            @*)
                step=${step#@}
                local x y
                x=$(window_x "${step%,*}") y=$(window_y "${step#*,}")
                [ $((wx + x)) -ge 0 ] && [ $((wy + y)) -ge 0 ] ||
                    { fail "test set-up: window pixel ($x,$y) is off the X screen"; return 1; }
                sleep 0.05 && move_in_window "$x" "$y" || return 1
                ;;
            *) sleep 0.05 && move_to_cell "${step%,*}" "${step#*,}" || return 1 ;;
            esac
        done
        painted+=" $cells"
        mapfile -t checks < <(grid_checks "$red" "$painted"; bars)
        expect "$what: only the cells of the drag inside the picture painted" "${checks[@]}" || return 1
    done
}

# A close request while the Quit question waits is answered by it: after N
# the editor goes on, without asking again. Each case: what asks the
# question; a second close request follows while it waits.
double_close_cases=(
    "QUIT clicked, then the close button | click 475 231"
    "the close button twice              | timeout 5 $close_tool WINDOW"
)

test_double_close() {
    start_editor || return 1
    pick_colour 12 || return 1
    local line what command column=4
    for line in "${double_close_cases[@]}"; do
        IFS='|' read -r what command <<<"$line"
        what=${what%"${what##*[! ]}"}
        # shellcheck disable=SC2086
        open_prompt ${command//WINDOW/$win} || return 1
        timeout 5 "$close_tool" "$win" || { fail "send_close_request failed"; return 1; }
        sleep 0.2
        type_text n || return 1
        paint_cell "$column" 4 || return 1
        expect "$what, then N: back to painting, no second question" \
            "cell ($column,4) painted|$(cell "$column" 4)=$red" "prompt area|$prompt_area=$black" || return 1
        column=$((column + 1))
    done
    program_running || { fail "the program ended after answering N"; return 1; }
    open_prompt timeout 5 "$close_tool" "$win" || return 1
    timeout 5 "$close_tool" "$win" || { fail "send_close_request failed"; return 1; }
    sleep 0.2
    type_text y || return 1
    wait_for_exit 5 || return 1
    [ "$exit_status" -eq 0 ] || { fail "exit status $exit_status after Y, expected 0"; return 1; }
    check_farewell
}

# Waits up to SECONDS for the program to use no CPU time for 0.3 s.
wait_until_idle() {
    local previous=-1 now
    for _ in $(seq $(($1 * 10 / 3))); do
        now=$(cpu_ticks) || return 1
        [ "$now" = "$previous" ] && return 0
        previous=$now
        sleep 0.3
    done
    fail "the program is still busy $1 s later"
}

# Memory of the program in kB: resident now, and the peak so far.
memory_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$prog_pid/status"; }

# 100,000 motion events as fast as the X server takes them, with the button
# up and then held (painting at every poll): the program's memory, at its
# peak, stays within a few MB of what it had before.
flood_count=100000
flood_bound_kb=12288

test_motion_flood() {
    start_editor || return 1
    pick_colour 12 || return 1
    paint_cell 1 1 || return 1
    expect "cell (1,1) painted" "cell (1,1)|$(cell 1 1)=$red" || return 1
    local before peak after started
    before=$(memory_kb VmRSS)
    local held painted="1,1" checks=()
    for held in 0 1; do
        if [ "$held" -eq 1 ]; then
            move_to_cell 2 2 && sleep 0.05 && timeout 5 xdotool mousedown 1 || return 1
            painted+=" 2,2 25,25"
        fi
        started=$EPOCHREALTIME
        timeout 60 "$flood_tool" "$win" "$flood_count" "$(window_x 25)" "$(window_y 25)" \
            "$(window_x 255)" "$(window_y 255)" || { fail "send_motion_flood failed"; return 1; }
        echo "  $flood_count motion events (button $([ "$held" -eq 1 ] && echo held || echo up)) sent in" \
            "$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s"
        [ "$held" -eq 1 ] && { sleep 0.1 && timeout 5 xdotool mouseup 1 || return 1; }
        # The click comes after the flood in the program's queue. A slow
        # build may take a while to work through the flood: the picture is
        # checked once the program has used no CPU for 0.3 s.
        paint_cell 28 $((27 + held)) || return 1
        wait_until_idle 60 || return 1
        echo "  idle again after $(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s"
        painted+=" 28,$((27 + held))"
        mapfile -t checks < <(grid_checks "$red" "$painted")
        expect "the click after the flood painted" "${checks[@]}" || return 1
    done
    peak=$(memory_kb VmHWM) after=$(memory_kb VmRSS)
    echo "  memory: ${before} kB before, peak ${peak} kB, ${after} kB after (bound: ${flood_bound_kb} kB above before)"
    # AddressSanitizer holds freed blocks back (its quarantine, 256 MB) to
    # catch their use: the memory of such a build is the sanitizer's.
    if ldd "$binary" 2>/dev/null | grep -q libasan; then
        echo "  built with AddressSanitizer: the memory bound is not checked"
        return 0
    fi
    [ $((peak - before)) -le "$flood_bound_kb" ] ||
        fail "the peak is $((peak - before)) kB above the memory before the flood, more than $flood_bound_kb kB"
}

# ---- running ----------------------------------------------------------------------------------

run_test() {
    local name=$1
    dir="$root/$name"
    mkdir -p "$dir"
    win="" shot_count=0 find_by_title=0
    echo "$name"
    local started=$EPOCHREALTIME
    if "test_$name"; then
        echo "  ok ($(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s)"
    else
        failures=$((failures + 1))
        echo "  work folder: $dir"
    fi
    if [ -s "$dir/stderr.txt" ] && [ "$name" != no_display ]; then
        echo "  note: the program wrote to stderr: $(head -c 300 "$dir/stderr.txt")"
    fi
    stop_program
}

all_tests=(no_display start_up paint colour_level save load load_at_start quit close_request idle_cpu
    resize_while_painting pointer_leaves_with_button_held close_during_prompt keys_hammered_during_save
    arrow_key_at_quit ctrl_c farewell_on_a_terminal farewell_to_a_closed_pipe border_click drag_out_and_back
    double_close motion_flood)
[ ${#chosen_tests[@]} -gt 0 ] || chosen_tests=("${all_tests[@]}")
for name in "${chosen_tests[@]}" "${skipped_tests[@]}"; do
    if ! declare -F "test_$name" >/dev/null; then
        echo "window tests: no test named $name" >&2
        exit 2
    fi
done
for name in "${chosen_tests[@]}"; do
    case " ${skipped_tests[*]} " in *" $name "*) echo "$name: skipped"; continue ;; esac
    run_test "$name"
done

if [ "$failures" -gt 0 ]; then
    echo "window tests: $failures failed; screenshots and output kept in $root"
    exit 1
fi
rm -rf "$root"
echo "window tests: all passed"
