#!/bin/sh
# Installs the Debian packages that Tamsel needs, by group:
#   install-deps.sh run       building and running the programs (make run)
#   install-deps.sh test ...  the tests, benchmarks and fuzzing (make test adds
#                             the groups below too)
#   install-deps.sh web       the browser build and its tests
#   install-deps.sh package   manual pages, packaging and their validators
#   install-deps.sh windows   the Windows build (MinGW-w64, its zlib), Wine to
#                             test it, NSIS and zip to package it
# Several groups may be named at once. Does nothing (and asks for nothing)
# when every package is already present. While another apt-get or dpkg holds
# the package locks it waits, up to TAMSEL_LOCK_WAIT seconds (300), and says
# what it waits for.
set -eu

run_packages="build-essential cmake pkg-config libsdl2-dev console-setup-linux libpng-dev libcli11-dev
              nlohmann-json3-dev"
test_packages="libgtest-dev libbenchmark-dev clang libclang-rt-dev clang-format
               xvfb xfonts-base x11-utils x11-xkb-utils xdotool imagemagick libx11-dev libxtst-dev python3
               hyperfine strace git
               gir1.2-gnomedesktop-3.0 python3-gi bubblewrap libgdk-pixbuf2.0-bin"
web_packages="emscripten chromium-headless-shell python3-websocket"
package_packages="scdoc gzip desktop-file-utils appstream lintian man-db shared-mime-info
                  dpkg-dev file fakeroot binutils"
windows_packages="g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
                  dpkg-dev wine wine64 nsis zip python3"

[ $# -eq 0 ] && set -- run
packages=""
for group in "$@"; do
    case "$group" in
    run) packages="$packages $run_packages" ;;
    test) packages="$packages $run_packages $test_packages" ;;
    web) packages="$packages $run_packages $web_packages" ;;
    package) packages="$packages $run_packages $package_packages" ;;
    windows) packages="$packages $run_packages $windows_packages" ;;
    *) echo "install-deps.sh: unknown group '$group' (run, test, web, package, windows)" >&2; exit 2 ;;
    esac
done

missing=""
for p in $packages; do
    case " $missing " in *" $p "*) continue ;; esac
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

# Another apt-get or dpkg (a software updater, a second `make test`) may hold
# the package locks: wait for it this many seconds before giving up.
lock_wait=${TAMSEL_LOCK_WAIT:-300}
case "$lock_wait" in
60) minutes="1 minute" ;;
*[!0-9]* | "") echo "install-deps.sh: TAMSEL_LOCK_WAIT must be a number of seconds" >&2; exit 2 ;;
*) if [ $((lock_wait % 60)) -eq 0 ]; then minutes="$((lock_wait / 60)) minutes"; else minutes="$lock_wait seconds"; fi ;;
esac

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

# apt-get update gives up at once when the package lists' lock is held, so
# it is tried again until the lock comes free or the time is up.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# A whole second more than asked: the clock counts whole seconds, and a
# start late in one must still wait the full time.
deadline=$(($(date +%s) + lock_wait + 1))
waiting=""
while :; do
    status=0
    $sudo apt-get update -q 2>"$errors" || status=$?
    lock=$(sed -n 's/^E: Could not get lock \(.*\)$/\1/p' "$errors" | head -n 1)
    if [ "$status" -eq 0 ] || [ -z "$lock" ] || [ "$(date +%s)" -ge "$deadline" ]; then
        cat "$errors" >&2
        break
    fi
    if [ "$waiting" != "$lock" ]; then
        echo "install-deps.sh: waiting up to $minutes for the package lists' lock: $lock"
        waiting=$lock
    fi
    sleep 3
done
if [ "$status" -ne 0 ]; then
    if [ -n "$lock" ]; then
        echo "install-deps.sh: gave up after $minutes waiting for the package lists' lock, still held:" \
            "another apt-get or dpkg is running. Try again when it has finished." >&2
    fi
    exit "$status"
fi

# apt-get install waits for the dpkg lock itself (DPkg::Lock::Timeout) and
# says on the way which process holds it.
echo "install-deps.sh: if another apt-get or dpkg holds the dpkg lock, waiting up to $minutes for it"
status=0
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout="$lock_wait" $missing || status=$?
if [ "$status" -ne 0 ]; then
    echo "install-deps.sh: apt-get install failed (status $status); if it could not get the dpkg lock," \
        "another apt-get or dpkg held it for more than $minutes. Try again when it has finished." >&2
    exit "$status"
fi
