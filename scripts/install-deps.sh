#!/bin/sh
# Installs the Debian packages that building, running and testing Tamsel need.
# Does nothing (and asks for nothing) when every package is already present.
set -eu

packages="build-essential cmake pkg-config libsdl2-dev libgtest-dev libbenchmark-dev
          console-setup-linux libpng-dev clang libclang-rt-dev
          xvfb xdotool imagemagick libx11-dev libxtst-dev python3"

missing=""
for p in $packages; do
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
