#!/bin/sh
# Builds the libraries that the Windows programs link, for 64-bit Windows
# with MinGW-w64, into FOLDER/prefix (default: build-windows-deps/prefix):
#   - SDL2 and libpng, static, from Debian's source packages of the versions
#     that the Linux build uses (fetched with a private source list that
#     leaves the system's own alone);
#   - GoogleTest, static, from /usr/src/googletest;
#   - CLI11 and nlohmann-json, header-only: their headers and CMake configs.
# zlib is Debian's libz-mingw-w64-dev. The folder is reused as long as the
# versions it was built from are the same; anything else builds it afresh.
#   build-windows-deps.sh [FOLDER]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$here/build-windows-deps}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
prefix=$folder/prefix
toolchain=$here/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

installed_version() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null || {
        echo "build-windows-deps.sh: $1 is not installed (scripts/install-deps.sh windows)" >&2
        exit 1
    }
}
sdl_version=$(installed_version libsdl2-dev)
png_version=$(installed_version libpng-dev)
gtest_version=$(installed_version googletest)
cli11_version=$(installed_version libcli11-dev)
json_version=$(installed_version nlohmann-json3-dev)
compiler_version=$(x86_64-w64-mingw32-gcc-posix -dumpfullversion)

# What the prefix is built from: the wanted versions, the compiler, the
# toolchain file and the recipe below (its number goes up when it changes).
recipe=1
wanted="recipe $recipe
libsdl2 $sdl_version
libpng1.6 $png_version
googletest $gtest_version
cli11 $cli11_version
nlohmann-json $json_version
x86_64-w64-mingw32-gcc-posix $compiler_version
toolchain $(sha256sum "$toolchain" | cut -d' ' -f1)"
if [ -f "$prefix/wanted.txt" ] && [ "$(cat "$prefix/wanted.txt")" = "$wanted" ]; then
    echo "build-windows-deps.sh: $prefix is up to date"
    exit 0
fi

rm -rf "$prefix" "$folder/build"
mkdir -p "$prefix" "$folder/build" "$folder/sources"

# --- Debian's source packages --------------------------------------------
# The Debian archive that the system already uses. Its security suite does
# not serve sources: the main suite does.
archive=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
          grep -v security | head -n 1 || true)
[ -n "$archive" ] || archive=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' \
                                /etc/apt/sources.list 2>/dev/null | grep -v security | head -n 1 || true)
if [ -z "$archive" ]; then
    echo "build-windows-deps.sh: the system's package sources (/etc/apt/sources.list.d/*.sources," >&2
    echo "  /etc/apt/sources.list) name no Debian archive to fetch SDL2's and libpng's sources from;" >&2
    echo "  add the archive the system installs from there, then run this again" >&2
    exit 1
fi
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

apt_dir=$folder/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb-src $archive $suite main" > "$apt_dir/src.list"
apt_options="-q -o APT::Sandbox::User=$(id -un) -o Dir::Etc::SourceList=$apt_dir/src.list -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache"
# shellcheck disable=SC2086
apt-get $apt_options update > "$apt_dir/update.log" 2>&1 || {
    cat "$apt_dir/update.log" >&2
    exit 1
}

# Fetches and unpacks source package $1 of Debian version $2 into
# sources/, and prints the folder. When the archive no longer has that
# revision, takes the one it has of the same upstream version, and says so.
fetch_source() {
    package=$1
    version=$2
    # shellcheck disable=SC2086
    available=$(apt-cache $apt_options showsrc "$package" | sed -n 's/^Version: //p' | head -n 1)
    if [ "$available" != "$version" ]; then
        if [ "${available%-*}" != "${version%-*}" ]; then
            echo "build-windows-deps.sh: $archive has $package $available, not $version" >&2
            exit 1
        fi
        echo "build-windows-deps.sh: $package $version is no longer in $archive; using $available (the same upstream version)" >&2
    fi
    echo "$package $available" >> "$prefix/sources.txt"
    (
        cd "$folder/sources"
        # shellcheck disable=SC2086
        apt-get $apt_options source --download-only "$package=$available" > /dev/null
        upstream=${available#*:}
        upstream=${upstream%-*}
        rm -rf "$package-$upstream"
        dpkg-source --no-check -x "${package}_${available#*:}.dsc" "$package-$upstream" > /dev/null
    )
    upstream=${available#*:}
    echo "$folder/sources/$package-${upstream%-*}"
}

sdl_source=$(fetch_source libsdl2 "$sdl_version")
png_source=$(fetch_source libpng1.6 "$png_version")

cross="-DCMAKE_TOOLCHAIN_FILE=$toolchain -DTAMSEL_WINDOWS_DEPS=$prefix -DCMAKE_INSTALL_PREFIX=$prefix
       -DCMAKE_BUILD_TYPE=Release"

# --- SDL2: video, events, clipboard and message boxes ----------------------
# shellcheck disable=SC2086
cmake -S "$sdl_source" -B "$folder/build/sdl2" $cross -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
    -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF > "$folder/build/sdl2.log"
cmake --build "$folder/build/sdl2" -j "$jobs" >> "$folder/build/sdl2.log"
cmake --install "$folder/build/sdl2" >> "$folder/build/sdl2.log"

# --- libpng, on MinGW-w64's static zlib ------------------------------------
# shellcheck disable=SC2086
cmake -S "$png_source" -B "$folder/build/libpng" $cross -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON > "$folder/build/libpng.log"
cmake --build "$folder/build/libpng" -j "$jobs" >> "$folder/build/libpng.log"
cmake --install "$folder/build/libpng" >> "$folder/build/libpng.log"

# --- GoogleTest ----------------------------------------------------------
# shellcheck disable=SC2086
cmake -S /usr/src/googletest -B "$folder/build/googletest" $cross -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF > "$folder/build/googletest.log"
cmake --build "$folder/build/googletest" -j "$jobs" >> "$folder/build/googletest.log"
cmake --install "$folder/build/googletest" >> "$folder/build/googletest.log"

# --- CLI11 and nlohmann-json: headers and CMake configs ------------------
# Their configs find the headers three folders up, as under /usr.
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/CLI /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

# --- The licence notices that ship with the programs ---------------------
# SDL2's and libpng's from their sources; zlib's and winpthreads' are the
# paragraphs of Debian's copyright files that cover what is linked.
notices=$prefix/notices
mkdir -p "$notices"
cp "$sdl_source/LICENSE.txt" "$notices/SDL2.txt"
cp "$png_source/LICENSE" "$notices/libpng.txt"
awk 'BEGIN { RS = ""; ORS = "\n\n" } /^Files: \*\n/ || /^License: Zlib\n/' \
    /usr/share/doc/libz-mingw-w64/copyright > "$notices/zlib.txt"
awk 'BEGIN { RS = ""; ORS = "\n\n" }
     /^Files: mingw-w64-libraries\/winpthreads\// && !/tests_pthread/
     /^License: (expat|BSD-3-clause)\n/' \
    /usr/share/doc/mingw-w64-x86-64-dev/copyright > "$notices/winpthreads.txt"

printf '%s\n' "$wanted" > "$prefix/wanted.txt"
echo "build-windows-deps.sh: built into $prefix"
