#!/bin/bash
# Drives the real tamsel binary in a real X window: starts a private Xvfb
# server, runs the program in a fresh folder per test, clicks and types with
# xdotool (real XTEST input), reads the window back with ImageMagick's
# `import` and checks pixels, files, standard output and exit status.
#
# usage: run_window_tests.sh PATH/TO/tamsel
# send_close_request must sit next to the binary (the build puts it there).
# Exits 0 when every test passes. On a failure the work folder (screenshots
# as .rgb and .png, the program's output) is kept and its path printed.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 PATH/TO/tamsel" >&2
    exit 2
fi
binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
close_tool=$(dirname "$binary")/send_close_request
screen_check="$here/screen_check.py"
block_file="$here/block_file.py"

for tool in Xvfb xdotool import convert python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "window tests: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
for file in "$binary" "$close_tool"; do
    if [ ! -x "$file" ]; then
        echo "window tests: $file is missing; build the tamsel and send_close_request targets" >&2
        exit 1
    fi
done

root=$(mktemp -d /tmp/tamsel-window.XXXXXX)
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
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
}
trap clean_up EXIT
trap 'exit 130' INT TERM

# ---- the X server --------------------------------------------------------------

# -displayfd lets the server take the first free display number and report it
# once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$root/display" >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 100); do
    display=$(head -n 1 "$root/display" 2>/dev/null)
    [ -n "$display" ] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
done
if [ -z "$display" ]; then
    echo "window tests: Xvfb did not start; its log:" >&2
    cat "$root/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"
echo "window tests: Xvfb on $DISPLAY, work folder $root"

# ---- the program and its window ----------------------------------------------------

dir=""          # the current test's folder, the program's working folder
win=""          # the program's window
width=0 height=0 scale=1 ox=0 oy=0
shot_count=0

fail() {
    echo "  FAIL: $*"
    return 1
}

# Starts the program in $dir, as a user would from a shell: the default video
# driver choice, no Wayland. Its pid is the program's own (exec).
start_program() {
    (cd "$dir" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$binary" >stdout.txt 2>stderr.txt) &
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
    width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    local sx=$((width / 640)) sy=$((height / 480))
    scale=$((sx < sy ? sx : sy))
    [ "$scale" -lt 1 ] && scale=1
    ox=$(((width - 640 * scale) / 2))
    oy=$(((height - 480 * scale) / 2))
}

# The program's visible window named Tamsel that can hold the screen (SDL may
# replace its first window while it sets up).
find_window() {
    local w candidates
    for _ in $(seq 100); do
        if ! program_running; then
            fail "the program ended before its window appeared; stdout: $(head -c 300 "$dir/stdout.txt"); stderr: $(head -c 300 "$dir/stderr.txt")"
            return 1
        fi
        candidates=$(timeout 5 xdotool search --onlyvisible --pid "$prog_pid" --name '^Tamsel$' 2>/dev/null)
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

# Starts the program in a new folder, finds its window, waits for the first
# picture and gives the window the keyboard.
start_editor() {
    start_program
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

test_no_display() {
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 20 "$binary" >"$dir/stdout.txt" 2>"$dir/stderr.txt"
    local status=$? ok=0
    [ "$status" -eq 1 ] || { fail "exit status $status, expected 1"; ok=1; }
    if ! printf 'VGA required to run Tamsel\n' | cmp -s - "$dir/stdout.txt"; then
        fail "stdout is $(od -c "$dir/stdout.txt" | head -5), expected exactly \"VGA required to run Tamsel\\n\""
        ok=1
    fi
    [ -s "$dir/stderr.txt" ] && { fail "stderr is not empty: $(head -c 500 "$dir/stderr.txt")"; ok=1; }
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

# ---- running ----------------------------------------------------------------------------------

run_test() {
    local name=$1
    dir="$root/$name"
    mkdir -p "$dir"
    win="" shot_count=0
    echo "$name"
    if "test_$name"; then
        echo "  ok"
    else
        failures=$((failures + 1))
        echo "  work folder: $dir"
    fi
    if [ -s "$dir/stderr.txt" ] && [ "$name" != no_display ]; then
        echo "  note: the program wrote to stderr: $(head -c 300 "$dir/stderr.txt")"
    fi
    stop_program
}

for name in no_display start_up paint colour_level save load quit close_request idle_cpu; do
    run_test "$name"
done

if [ "$failures" -gt 0 ]; then
    echo "window tests: $failures failed; screenshots and output kept in $root"
    exit 1
fi
rm -rf "$root"
echo "window tests: all passed"
