#!/bin/bash
# The Windows programs under Wine, against the Linux build of the same source:
#   1. the unit tests built for Windows, through CTest (CMAKE_CROSSCOMPILING_EMULATOR);
#   2. tamsel.exe's start-up screen, pixel for pixel the Linux tamsel's;
#   3. tamsel-blk.exe: export, import, palette, show, info, copy and board give the
#      Linux tamsel-blk's bytes and statuses, through files, standard input
#      and output, and UTF-8 names;
#   4. the installer: /S installs (for the user, and for all users), the
#      programs, the Start menu entry and the .blk association are there and
#      work; the uninstaller leaves nothing behind;
#   5. started as Explorer starts it (no console, no standard handles):
#      --help and a refusal in a message box, the farewell in the window until
#      a click, and the statuses;
#   6. a subset of the window tests (tests/window/window_tests.py) against
#      tamsel.exe.
# Everything runs in the build's own Wine prefix and private Xvfb servers.
#
# usage: run_windows_tests.sh WINDOWS_BUILD LINUX_BUILD [STAGE...]
# STAGE: unit, start_screen, blk, installer, no_console, window (default:
# all, in order).
set -u

if [ $# -lt 2 ]; then
    echo "usage: $0 WINDOWS_BUILD LINUX_BUILD [unit|start_screen|blk|installer|no_console|window]..." >&2
    exit 2
fi
windows_build=$(realpath "$1")
linux_build=$(realpath "$2")
shift 2
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(unit start_screen blk installer no_console window)
here=$(cd "$(dirname "$0")" && pwd)
window_tests=$here/../window/window_tests.py
# shellcheck source=private_xvfb.sh
. "$here/private_xvfb.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build/CMakeCache.txt")
setup=$windows_build/tamsel-$version-setup.exe
for file in "$windows_build/tamsel.exe" "$windows_build/tamsel-blk.exe" "$setup" \
    "$windows_build/start_without_console.exe" \
    "$linux_build/tamsel" "$linux_build/tamsel-blk" "$linux_build/make_sample_blocks" \
    "$linux_build/send_close_request" "$linux_build/send_motion_flood"; do
    [ -e "$file" ] || { echo "windows tests: $file is missing (make windows build)" >&2; exit 1; }
done
for tool in wine wineserver Xvfb xdotool import python3 script; do
    command -v "$tool" >/dev/null || { echo "windows tests: $tool is missing" >&2; exit 1; }
done

export WINEPREFIX=$windows_build/wineprefix
export WINEDEBUG=-all
export LANG=C.UTF-8
root=$(mktemp -d /tmp/tamsel-windows.XXXXXX)
failures=0
xvfb_pid=""

fail() {
    echo "  FAIL: $*"
    failures=$((failures + 1))
    return 1
}

# Wine's server keeps the display of the Wine command that started it: it is
# ended before each X server goes, and started afresh on the next one.
clean_up() {
    wineserver -k 2>/dev/null
    stop_private_xvfb
}
trap clean_up EXIT
trap 'exit 130' INT TERM

stage_time() { echo "  ($(($(date +%s) - $1)) s)"; }

# ---- the X server and Wine --------------------------------------------------------

start_x_and_wine() {
    wineserver -k 2>/dev/null
    start_private_xvfb "$root" "windows tests" || exit 1
    local started
    started=$(date +%s)
    # The first run makes the prefix (wineboot, some 30 s); then the server
    # stays for the runs to come.
    wine cmd /c exit >/dev/null 2>&1
    wineserver -k 2>/dev/null
    wineserver -p && wine cmd /c exit ||
        { echo "windows tests: Wine does not start" >&2; exit 1; }
    echo "windows tests: Wine ready in $WINEPREFIX$(stage_time "$started")"
}

# The Windows path of a file in the prefix's drive C.
unix_path_of() { winepath -u "$1" 2>/dev/null; }

# ---- 1. unit tests ------------------------------------------------------------------

stage_unit() {
    echo "unit tests (CTest through Wine)"
    (cd "$windows_build" && ctest --output-on-failure -j "${JOBS:-2}" -L unit) > "$root/ctest.log" 2>&1 ||
        { fail "unit tests; the log: $root/ctest.log"; grep -E 'Failed|\*\*\*' "$root/ctest.log" | head -20; return 1; }
    grep -E 'tests passed' "$root/ctest.log" | sed 's/^/  /'
    # CTest gives no console; the console's code page is tried on a
    # terminal, where Wine makes one.
    local console_case=WindowsTamselBlk.AConsoleIsSwitchedToUtf8
    script -qc "wine '$windows_build/tamsel_tests.exe' --gtest_filter=$console_case --gtest_color=no" /dev/null |
        sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' >"$root/console.log" 2>&1
    if tr -d ' \r' <"$root/console.log" | grep -q '^\[PASSED\]1test'; then
        echo "  $console_case on a terminal: passed"
    else
        fail "$console_case on a terminal; the log: $root/console.log"
    fi
}

# ---- 2. the start-up screen -------------------------------------------------------------

# Starts PROGRAM... in FOLDER, waits for its window to show the start-up
# screen and takes the window's picture into SHOT (raw RGB); ends the program.
start_screen_of() {
    local folder=$1 shot=$2 label=$3
    shift 3
    mkdir -p "$folder"
    (cd "$folder" && exec "$@" >stdout.txt 2>stderr.txt) &
    local pid=$! w="" previous=""
    for _ in $(seq 150); do
        w=$(xdotool search --onlyvisible --name '^Tamsel$' 2>/dev/null | head -n 1)
        [ -n "$w" ] && break
        sleep 0.1
    done
    [ -n "$w" ] || { kill "$pid" 2>/dev/null; fail "$label: no window titled Tamsel"; return 1; }
    # The same picture twice in a row, 0.3 s apart, once the grid's grey
    # (182,182,182) shows.
    for _ in $(seq 30); do
        sleep 0.3
        import -window "$w" -depth 8 "rgb:$shot" 2>/dev/null || continue
        if [ -n "$previous" ] && cmp -s "$shot" "$previous" && python3 -c \
            'import sys; sys.exit(b"\xb6\xb6\xb6" not in open(sys.argv[1], "rb").read())' "$shot"; then
            break
        fi
        previous=$shot.before
        cp "$shot" "$previous"
    done
    xdotool getwindowgeometry "$w" | sed -n 's/^ *Geometry: /  '"$label"' window /p'
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    sleep 0.5
}

stage_start_screen() {
    echo "start-up screen: tamsel.exe against the Linux tamsel"
    start_screen_of "$root/start-linux" "$root/linux.rgb" "Linux" "$linux_build/tamsel" || return 1
    start_screen_of "$root/start-windows" "$root/windows.rgb" "Wine" wine "$windows_build/tamsel.exe" || return 1
    if cmp -s "$root/linux.rgb" "$root/windows.rgb"; then
        echo "  the same $(stat -c %s "$root/windows.rgb") bytes of window pixels"
    else
        fail "the start-up screens differ: $root/linux.rgb, $root/windows.rgb"
    fi
}

# ---- 3. tamsel-blk.exe --------------------------------------------------------------------

# Each case: a label, then the tamsel-blk arguments; the outputs named in
# them (OUT.*) and standard output are compared, with the exit status.
# IN: files made beforehand in each side's folder.
blk_cases=(
    "export a sheet        | export SAMPLE.BLK -o OUT.png"
    "export one block x4   | export SAMPLE.BLK --block 3 --scale 4 -o OUT.png"
    "export to stdout      | export SAMPLE.BLK -o -"
    "import a sheet        | import SHEET.png -o OUT.BLK"
    "import stdin, stdout  | import - -o - <SHEET.png"
    "import into a file    | import ONE.png --block 2 --into SAMPLE.BLK -o OUT.BLK"
    "palette gpl           | palette SAMPLE.BLK"
    "palette json          | palette SAMPLE.BLK --format json"
    "palette hex           | palette SAMPLE.BLK --format hex"
    "palette --set         | palette SAMPLE.BLK --set PAL.gpl -o OUT.BLK"
    "show, plain           | show SAMPLE.BLK --block 1"
    "info of a short file  | info SHORT.BLK"
    "copy                  | copy SAMPLE.BLK -o OUT.BLK"
    "board beside the file | board SAMPLE.BLK -o OUT.png"
    "board named, x2       | board SAMPLE.BLK --board SAMPLE.BRD --scale 2 -o OUT.png"
    "no board beside       | board SHORT.BLK -o OUT.png"
    "UTF-8 names           | export Café_☕.blk -o Ünï_名.png"
    "a missing file        | export NONE.BLK -o OUT.png"
    "wrong usage           | export"
    "the version           | --version"
)

# Runs one side's program on a case in FOLDER: stdout, stderr, status.
run_blk_case() {
    local folder=$1 arguments=$2
    shift 2
    (cd "$folder" && rm -f OUT.* && eval "$* $arguments" >stdout.bin 2>stderr.txt; echo $? >status.txt)
}

stage_blk() {
    echo "tamsel-blk.exe against the Linux tamsel-blk"
    local linux=$root/blk-linux windows=$root/blk-windows
    mkdir -p "$linux" "$windows"
    "$linux_build/make_sample_blocks" "$linux/SAMPLE.BLK" >/dev/null
    (cd "$linux" && "$linux_build/tamsel-blk" export SAMPLE.BLK -o SHEET.png &&
        "$linux_build/tamsel-blk" export SAMPLE.BLK --block 5 -o ONE.png &&
        "$linux_build/tamsel-blk" palette SAMPLE.BLK >PAL.gpl && head -c 5000 SAMPLE.BLK >SHORT.BLK &&
        cp SAMPLE.BLK "Café_☕.blk" &&
        printf '12345678..\n..........\n8.7.6.5.4.\n1111111111\n.2.3.4.5.6\n..........\n3........3\n..........\n87654321..\n.........8\n' >SAMPLE.BRD) ||
        { fail "cannot make the inputs"; return 1; }
    cp "$linux"/* "$windows"/

    local line label arguments ok=0
    for line in "${blk_cases[@]}"; do
        IFS='|' read -r label arguments <<<"$line"
        label=${label%"${label##*[! ]}"}
        run_blk_case "$linux" "$arguments" "'$linux_build/tamsel-blk'"
        run_blk_case "$windows" "$arguments" wine "'$windows_build/tamsel-blk.exe'"
        local differs=""
        cmp -s "$linux/status.txt" "$windows/status.txt" ||
            differs+=" status $(cat "$linux/status.txt") / $(cat "$windows/status.txt");"
        cmp -s "$linux/stdout.bin" "$windows/stdout.bin" || differs+=" standard output;"
        local out
        for out in "$linux"/OUT.* "$linux"/Ünï_名.png; do
            [ -e "$out" ] || continue
            cmp -s "$out" "$windows/$(basename "$out")" || differs+=" $(basename "$out");"
        done
        # The messages are the same, in Windows line ends on standard error
        # (the data on standard output is bytes as they are).
        tr -d '\r' <"$windows/stderr.txt" | cmp -s "$linux/stderr.txt" - ||
            differs+=" standard error;"
        if [ -n "$differs" ]; then
            fail "$label: differs in$differs (folders $linux, $windows)"
            ok=1
        else
            echo "  $label: same (status $(cat "$windows/status.txt"))"
        fi
        rm -f "$linux/Ünï_名.png" "$windows/Ünï_名.png"
    done
    return $ok
}

# ---- 4. the installer ------------------------------------------------------------------

# Everything under the prefix's drive C and in its registry that the
# installer may touch, one line each, without Wine's own caches and
# temporary files.
prefix_state() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print | sort)
    local key
    for key in 'HKCU\Software\Classes' 'HKLM\Software\Classes' \
        'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
        'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
        wine reg query "$key" /s 2>/dev/null | tr -d '\r' | grep -i -E 'tamsel|\.blk'
    done
}

wine_user=${USER:-$(id -un)}
# Each mode: a label, setup's options, the uninstaller's mode, the registry
# hive, the install folder, the Start menu folder and the folder the
# shortcut starts the editor in (the user's Documents, or the public one).
install_modes=(
    "for the user  | /S           | /CurrentUser | HKCU | users/$wine_user/AppData/Local/Programs/Tamsel | users/$wine_user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs | users/$wine_user/Documents"
    "for all users | /S /AllUsers | /AllUsers    | HKLM | Program Files/Tamsel | ProgramData/Microsoft/Windows/Start Menu/Programs | users/Public/Documents"
)

stage_installer() {
    echo "the installer under Wine"
    local line label options mode hive folder menu documents ok=0
    for line in "${install_modes[@]}"; do
        IFS='|' read -r label options mode hive folder menu documents <<<"$line"
        label=$(echo $label) options=$(echo $options) mode=$(echo $mode) hive=$(echo $hive)
        folder=$(echo "$folder" | sed 's/^ *//; s/ *$//') menu=$(echo "$menu" | sed 's/^ *//; s/ *$//')
        documents=$(echo "$documents" | sed 's/^ *//; s/ *$//')
        local before=$root/state-before.txt after=$root/state-after.txt
        prefix_state >"$before"
        # shellcheck disable=SC2086
        wine "$setup" $options
        local status=$? installed=$WINEPREFIX/drive_c/$folder
        [ "$status" -eq 0 ] || { fail "$label: setup $options: status $status"; ok=1; continue; }
        local missing=""
        for file in tamsel.exe tamsel-blk.exe README.txt uninstall.exe licences/SDL2.txt licences/libpng.txt \
            licences/zlib.txt licences/winpthreads.txt licences/Tamsel.txt; do
            [ -f "$installed/$file" ] || missing+=" $file"
        done
        local shortcut=$WINEPREFIX/drive_c/$menu/Tamsel.lnk
        if [ -f "$shortcut" ]; then
            # It starts the editor where saves belong, not in its own folder.
            local starts_in wanted="C:\\${documents//\//\\}"
            starts_in=$(python3 "$here/shortcut_folder.py" "$shortcut")
            [ "${starts_in,,}" = "${wanted,,}" ] ||
                missing+=" (Tamsel.lnk starts in '$starts_in', not $wanted)"
        else
            missing+=" the Start menu's Tamsel.lnk"
        fi
        cmp -s "$installed/tamsel.exe" "$windows_build/tamsel.exe" || missing+=" (tamsel.exe is not the one built)"
        local classes="$hive\\Software\\Classes"
        wine reg query "$classes\\.blk" /ve 2>/dev/null | grep -q 'Tamsel.BlockFile' || missing+=" .blk -> Tamsel.BlockFile"
        wine reg query "$classes\\Tamsel.BlockFile\\DefaultIcon" /ve 2>/dev/null | grep -q 'tamsel.exe",0' ||
            missing+=" the block files' icon"
        wine reg query "$classes\\Tamsel.BlockFile\\shell\\open\\command" /ve 2>/dev/null |
            grep -q 'tamsel.exe" "%1"' || missing+=" the open command"
        # The installed tamsel-blk works.
        wine "$installed/tamsel-blk.exe" --help 2>/dev/null | grep -q '^Usage: tamsel-blk' ||
            missing+=" (the installed tamsel-blk.exe does not run)"
        if [ -n "$missing" ]; then
            fail "$label: missing after setup $options:$missing"
            ok=1
        else
            echo "  $label ($options): installed in C:\\${folder//\//\\}, Start menu entry starting in C:\\${documents//\//\\}, .blk association"
        fi

        # The uninstaller as it runs itself: a copy outside the folder, told
        # the folder with _?=, so that it can remove itself and be waited
        # for. _?= takes the rest of the command line unquoted, spaces and
        # all, which only a batch file gives it under Wine.
        cp "$installed/uninstall.exe" "$root/uninstall-copy.exe"
        printf '@echo off\r\nstart "" /wait %s %s /S _?=%s\r\nexit %%ERRORLEVEL%%\r\n' \
            "$(winepath -w "$root/uninstall-copy.exe")" "$mode" \
            "$(winepath -w "$installed")" >"$root/uninstall.bat"
        wine cmd /c "$(winepath -w "$root/uninstall.bat")"
        status=$?
        rm -f "$root/uninstall-copy.exe" "$root/uninstall.bat"
        [ "$status" -eq 0 ] || { fail "$label: the uninstaller's status is $status"; ok=1; }
        prefix_state >"$after"
        if ! diff -u "$before" "$after" >"$root/state.diff"; then
            fail "$label: the uninstaller left something behind:"
            sed -n '3,30p' "$root/state.diff" | sed 's/^/    /'
            ok=1
        else
            echo "  $label: the uninstaller leaves everything as it was before setup"
        fi
    done
    return $ok
}

# ---- 5. without a console ------------------------------------------------------------

# Waits for a visible window titled TITLE (default Tamsel); sets win, win_w, win_h.
wait_for_window() {
    local geometry title=${1:-Tamsel}
    win=""
    for _ in $(seq 100); do
        win=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
        if [ -n "$win" ] && geometry=$(xdotool getwindowgeometry --shell "$win" 2>/dev/null); then
            win_w=$(sed -n 's/^WIDTH=//p' <<<"$geometry") win_h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to 10 s for background job PID to end; sets ended_status.
wait_for_end() {
    local pid=$1
    for _ in $(seq 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            ended_status=$?
            return 0
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    return 1
}

# Each case: a label, the arguments, the exit status, the title. The text
# goes into a message box (not the editor's 1280 x 960 window); its button
# takes Return.
message_box_cases=(
    "--help        | --help      | 0 | Tamsel"
    "--version     | --version   | 0 | Tamsel"
    "two arguments | one two     | 2 | Tamsel cannot start"
    "a missing file| NONE/X.BLK  | 2 | Tamsel cannot start"
)

stage_no_console() {
    echo "started without a console, as from Explorer"
    local line label arguments expected title ok=0 folder=$root/no-console
    mkdir -p "$folder"
    for line in "${message_box_cases[@]}"; do
        IFS='|' read -r label arguments expected title <<<"$line"
        label=$(echo $label) expected=$(echo $expected) title=$(echo $title)
        # shellcheck disable=SC2086
        (cd "$folder" && exec wine "$windows_build/start_without_console.exe" "$windows_build/tamsel.exe" \
            $arguments >stdout.txt 2>stderr.txt) &
        local pid=$!
        if ! wait_for_window "$title"; then
            kill "$pid" 2>/dev/null
            fail "$label: no message box titled $title"
            ok=1
            continue
        fi
        local size="${win_w}x$win_h"
        import -window "$win" "$folder/message-$expected-${arguments// /_}.png" 2>/dev/null
        # Focus follows the pointer: over the box, Return presses its button.
        xdotool mousemove --window "$win" $((win_w / 2)) $((win_h / 2)) && sleep 0.2 && xdotool key Return
        if ! wait_for_end "$pid"; then
            fail "$label: still running after Return in its ${size} message box"
            ok=1
        elif [ "$size" = 1280x960 ] || [ "$ended_status" -ne "$expected" ]; then
            fail "$label: a ${size} window, status $ended_status (expected a message box and $expected)"
            ok=1
        else
            echo "  $label: a ${size} message box titled $title, status $ended_status"
        fi
    done

    # The farewell stays in the window until a click.
    (cd "$folder" && exec wine "$windows_build/start_without_console.exe" "$windows_build/tamsel.exe" \
        >stdout.txt 2>stderr.txt) &
    local pid=$!
    wait_for_window || { kill "$pid"; fail "the editor's window did not appear"; return 1; }
    local scale=$((win_w / 640))
    sleep 1
    xdotool windowfocus --sync "$win" || fail "cannot focus the editor's window"
    xdotool mousemove --window "$win" $((475 * scale)) $((231 * scale)) click 1 && sleep 0.5 &&
        xdotool type --delay 40 y
    sleep 1.5
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "the editor ended after Quit without showing its farewell (status $?)"
        return 1
    fi
    import -window "$win" -depth 8 "rgb:$folder/farewell.rgb" 2>/dev/null
    # The text screen: none of the grid's grey, and some of its own colours.
    if python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(b"\xb6\xb6\xb6" in d or d.count(0) == len(d))' \
        "$folder/farewell.rgb"; then
        echo "  after Quit: the farewell in the ${win_w}x$win_h window, the program waiting"
    else
        fail "after Quit the window does not show the farewell (screenshot $folder/farewell.rgb)"
        ok=1
    fi
    xdotool mousemove --window "$win" 100 100 click 1
    if ! wait_for_end "$pid"; then
        fail "the farewell is still shown after a click"
        ok=1
    elif [ "$ended_status" -ne 0 ]; then
        fail "status $ended_status after the click on the farewell, expected 0"
        ok=1
    else
        echo "  a click on the farewell ends the program with status 0"
    fi
    return $ok
}

# ---- 6. the window tests -------------------------------------------------------------

# What window_tests.py runs against tamsel.exe. Left out:
#   no_display            a Windows program always has Wine's display; the
#                         case of no display at all is the Linux build's
#   ctrl_c                SIGINT does not reach a windowed program under Wine
#   farewell_on_a_terminal  Wine's console rewrites the escape codes; the
#                         farewell's plain form is checked by quit and
#                         close_request
#   resize_while_painting after the iconify request (no window manager)
#                         the prompt of the save at its end never shows
#                         under Wine
#   keyboard_layouts      switches the X server's layout (setxkbmap): a test
#                         of SDL's X11 keyboard, not of the Windows one
#   minimum_size          Windows holds a window's minimum size itself
#                         (WM_GETMINMAXINFO); Wine passes no size hint on to X
window_subset=(start_up paint colour_level save load load_at_start quit close_request idle_cpu
    pointer_leaves_with_button_held close_during_prompt keys_hammered_during_save arrow_key_at_quit
    keys_without_a_character_in_prompts escape_at_prompts
    border_click drag_out_and_back double_close farewell_to_a_closed_pipe motion_flood)

stage_window() {
    echo "window tests against tamsel.exe"
    # The window tests start their own X server: Wine's starts with the
    # program's first run there.
    wineserver -k 2>/dev/null
    /usr/bin/python3 "$window_tests" --program "wine $windows_build/tamsel.exe" --tools "$linux_build" \
        "${window_subset[@]}" | sed 's/^/  /'
    local status=${PIPESTATUS[0]}
    wineserver -k 2>/dev/null
    [ "$status" -eq 0 ] || fail "window tests"
}

# ---- the run -----------------------------------------------------------------------------

all_started=$(date +%s)
x_ready=0
for stage in "${stages[@]}"; do
    declare -F "stage_$stage" >/dev/null || { echo "windows tests: no stage $stage" >&2; exit 2; }
done
for stage in "${stages[@]}"; do
    if [ "$stage" != window ] && [ "$x_ready" -eq 0 ]; then
        start_x_and_wine
        x_ready=1
    fi
    if [ "$stage" = window ] && [ "$x_ready" -eq 1 ]; then
        clean_up
        x_ready=0
    fi
    started=$(date +%s)
    "stage_$stage"
    stage_time "$started"
done

echo "windows tests: $(($(date +%s) - all_started)) s in all"
if [ "$failures" -gt 0 ]; then
    echo "windows tests: $failures failed; work folder kept: $root"
    exit 1
fi
rm -rf "$root"
echo "windows tests: all passed"
