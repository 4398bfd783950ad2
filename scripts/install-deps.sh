#!/bin/sh
# Installs the Debian packages that Tamsel needs, by group:
#   install-deps.sh run       building and running the programs (make run)
#   install-deps.sh test ...  the tests, benchmarks and fuzzing (make test adds
#                             the groups below too)
#   install-deps.sh web       the browser build and its tests
#   install-deps.sh package   manual pages, packaging and their validators
# Several groups may be named at once. Does nothing (and asks for nothing)
# when every package is already present.
set -eu

run_packages="build-essential cmake pkg-config libsdl2-dev console-setup-linux libpng-dev libcli11-dev
              nlohmann-json3-dev"
test_packages="libgtest-dev libbenchmark-dev clang libclang-rt-dev
               xvfb xfonts-base x11-utils xdotool imagemagick libx11-dev libxtst-dev python3 hyperfine"
web_packages="emscripten chromium-headless-shell python3-websocket"
package_packages="scdoc gzip desktop-file-utils appstream lintian man-db shared-mime-info
                  dpkg-dev file fakeroot binutils"

[ $# -eq 0 ] && set -- run
packages=""
for group in "$@"; do
    case "$group" in
    run) packages="$packages $run_packages" ;;
    test) packages="$packages $run_packages $test_packages" ;;
    web) packages="$packages $run_packages $web_packages" ;;
    package) packages="$packages $run_packages $package_packages" ;;
    *) echo "install-deps.sh: unknown group '$group' (run, test, web, package)" >&2; exit 2 ;;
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

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
