#!/bin/bash
# Checks what `make install` and `make deb` give, without touching the
# machine: installs into a temporary DESTDIR, checks the tree against the
# list below, runs the validators Debian uses on the installed files and the
# installed programs, removes it again with the uninstall script; then builds
# the .deb, runs lintian on it (an error fails) and unpacks it with dpkg -x
# to check its contents. The package is never installed.
#
# usage: run_package_tests.sh BUILD_FOLDER
# The build folder must be built (make build). Exits 0 when every check holds.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_FOLDER" >&2
    exit 2
fi
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)

for tool in desktop-file-validate appstreamcli man lintian dpkg-deb cpack file update-mime-database; do
    if ! command -v "$tool" >/dev/null; then
        echo "package tests: $tool is missing (scripts/install-deps.sh package installs it)" >&2
        exit 1
    fi
done

work=$(mktemp -d /tmp/tamsel-package.XXXXXX)
# Installing writes the build folder's install_manifest.txt, which a later
# `make uninstall` reads: the user's own is put back afterwards.
manifest=$build/install_manifest.txt
[ -e "$manifest" ] && cp -p "$manifest" "$work/user-manifest.txt"
restore_manifest() {
    if [ -e "$work/user-manifest.txt" ]; then
        cp -p "$work/user-manifest.txt" "$manifest"
    else
        rm -f "$manifest"
    fi
}
trap restore_manifest EXIT

failures=0
fail() {
    echo "  FAIL: $*"
    failures=$((failures + 1))
}

# Every file an installation holds, below the prefix, with its mode; the
# converter's two only when its target was built.
expected_files() {
    cat <<LIST
755 bin/tamsel
644 share/applications/example.tamsel.Tamsel.desktop
644 share/metainfo/example.tamsel.Tamsel.metainfo.xml
644 share/mime/packages/tamsel.xml
644 share/icons/hicolor/16x16/apps/tamsel.png
644 share/icons/hicolor/32x32/apps/tamsel.png
644 share/icons/hicolor/48x48/apps/tamsel.png
644 share/icons/hicolor/64x64/apps/tamsel.png
644 share/icons/hicolor/128x128/apps/tamsel.png
644 share/icons/hicolor/256x256/apps/tamsel.png
644 share/man/man1/tamsel.1.gz
644 share/doc/tamsel/README.md
644 share/doc/tamsel/copyright
644 share/doc/tamsel/changelog.gz
644 share/doc/tamsel/docs/screenshot.png
644 share/doc/tamsel/docs/sheet.png
644 share/doc/tamsel/docs/web-page.png
LIST
    if [ "$with_converter" -eq 1 ]; then
        echo "755 bin/tamsel-blk"
        echo "644 share/man/man1/tamsel-blk.1.gz"
        echo "644 share/thumbnailers/tamsel.thumbnailer"
    fi
}

# The files below ROOT with their modes, in the form of expected_files.
tree_of() {
    (cd "$1" && find . -type f -printf '%m %P\n' | sort -k2)
}

# Compares the tree below ROOT with the expected list; DESCRIPTION names it.
check_tree() {
    local root=$1 description=$2 differences
    differences=$(diff <(expected_files | sort -k2) <(tree_of "$root"))
    if [ -n "$differences" ]; then
        fail "$description differs from the expected files (< expected, > found):"
        echo "$differences" | sed 's/^/    /'
    else
        echo "  $description: $(expected_files | wc -l) files as expected"
    fi
}

# The installed files checked by the validators and run. ROOT is the prefix.
check_installed_files() {
    local root=$1 out size
    echo "  desktop-file-validate:"
    if out=$(desktop-file-validate "$root/share/applications/example.tamsel.Tamsel.desktop" 2>&1) && [ -z "$out" ]; then
        echo "    (no output, status 0)"
    else
        fail "desktop-file-validate: $out"
    fi
    grep -qx 'Exec=tamsel %f' "$root/share/applications/example.tamsel.Tamsel.desktop" ||
        fail "the desktop entry does not start tamsel with %f"

    echo "  appstreamcli validate --no-net:"
    out=$(appstreamcli validate --no-net "$root/share/metainfo/example.tamsel.Tamsel.metainfo.xml" 2>&1)
    local status=$?
    echo "$out" | sed 's/^/    /'
    [ $status -eq 0 ] || fail "appstreamcli validate: status $status"
    grep -q '<screenshots>' "$root/share/metainfo/example.tamsel.Tamsel.metainfo.xml" &&
        ! grep -q '<image[^>]*>https\?://' "$root/share/metainfo/example.tamsel.Tamsel.metainfo.xml" &&
        fail "the metainfo lists screenshots without web addresses"

    # Configured with a web folder for the README's pictures, the metainfo
    # lists both as screenshots and still validates.
    local sources
    sources=$(cd "$here/../.." && pwd)
    cmake -DSOURCE="$sources/packaging/example.tamsel.Tamsel.metainfo.xml" -DOUTPUT="$work/shots.metainfo.xml" \
        -DSCREENSHOT_BASE_URL=https://pictures.invalid/tamsel/docs -P "$sources/packaging/write_metainfo.cmake" ||
        fail "write_metainfo.cmake with a base address failed"
    out=$(appstreamcli validate --no-net "$work/shots.metainfo.xml" 2>&1)
    status=$?
    local shots
    shots=$(grep -c '<image type="source">https://pictures.invalid/tamsel/docs/\(screenshot\|sheet\)\.png</image>' \
        "$work/shots.metainfo.xml")
    echo "  with TAMSEL_SCREENSHOT_BASE_URL: $shots screenshots, appstreamcli validate status $status"
    [ $status -eq 0 ] || fail "appstreamcli validate of the metainfo with screenshots: $out"
    [ "$shots" = 2 ] || fail "the metainfo with a base address lists $shots screenshots, not 2"

    # The MIME type as the desktop will see it: a database built from the
    # installed package file alone.
    mkdir -p "$work/mime/packages"
    cp "$root/share/mime/packages/tamsel.xml" "$work/mime/packages/"
    # (It notes on stderr that the folder is not one the desktop searches.)
    if out=$(update-mime-database "$work/mime" 2>&1); then
        local glob
        glob=$(grep -v '^#' "$work/mime/globs2")
        echo "  update-mime-database: globs2 holds: $glob"
        [[ "$glob" == *"application/x-korrin-blocks:*.blk"* ]] || fail "the *.blk glob is not in the MIME database"
        [[ "$glob" == *":cs"* ]] && fail "the *.blk glob is case-sensitive"
        grep -q '^MimeType=application/x-korrin-blocks;$' "$root/share/applications/example.tamsel.Tamsel.desktop" ||
            fail "the desktop entry does not open application/x-korrin-blocks"
    else
        fail "update-mime-database: $out"
    fi

    local page
    for page in "$root"/share/man/man1/*.1.gz; do
        out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        if [ -n "$out" ]; then
            fail "man --warnings -l ${page##*/}:"
            echo "$out" | sed 's/^/    /'
        else
            echo "  man --warnings -l ${page##*/}: no warnings"
        fi
        [ "$(gzip -dc "$page" | head -c 100 | grep -c '^\.')" -gt 0 ] || fail "${page##*/} is not troff"
    done

    for size in 16 32 48 64 128 256; do
        out=$(file -b "$root/share/icons/hicolor/${size}x$size/apps/tamsel.png")
        [[ "$out" == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] || fail "icon ${size}x$size is: $out"
    done
    if out=$(/usr/bin/python3 "$here/check_icons.py" "$root/share/icons/hicolor" 16 32 48 64 128 256); then
        echo "$out"
    else
        echo "$out" | grep -v '^FAIL' || true
        fail "the icons' pixels: $(echo "$out" | grep '^FAIL' | sed 's/^FAIL: //' | paste -sd ';' -)"
    fi

    out=$("$root/bin/tamsel" --version 2>&1)
    status=$?
    echo "  installed tamsel --version: $out (status $status)"
    [ $status -eq 0 ] && [ "$out" = "tamsel $version" ] || fail "tamsel --version gave status $status, \"$out\""
    if [ "$with_converter" -eq 1 ]; then
        out=$("$root/bin/tamsel-blk" --help 2>&1)
        status=$?
        echo "  installed tamsel-blk --help: status $status, $(echo "$out" | wc -l) lines"
        [ $status -eq 0 ] && [ -n "$out" ] || fail "tamsel-blk --help gave status $status: $out"
    else
        echo "  tamsel-blk --help: skipped, the tamsel-blk target is not part of this build"
    fi
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
with_converter=0
grep -q '/CMakeFiles/tamsel-blk\.dir$' "$build/CMakeFiles/TargetDirectories.txt" && with_converter=1
[ "$with_converter" -eq 1 ] || echo "package tests: no tamsel-blk target in this build; its files are not expected"

# ---- make install into a DESTDIR, then make uninstall ----------------------------
echo "install"
destdir=$work/destdir
prefix=/usr/local
if ! DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    fail "cmake --install failed: $(tail -5 "$work/install.log")"
else
    echo "  installed tree ($destdir):"
    (cd "$destdir" && find . -printf '    %M %P\n' | sort -k2 | tail -n +2)
    check_tree "$destdir$prefix" "the installed tree"
    check_installed_files "$destdir$prefix"
    listed=$(sed "s|^|$destdir|" "$manifest" | sort)
    found=$(find "$destdir" -type f | sort)
    [ "$listed" = "$found" ] || fail "install_manifest.txt does not list exactly the installed files"
    # DESTDIR must be set here: the manifest's paths are those of a live system.
    DESTDIR=$destdir "$source_root/scripts/uninstall.sh" "$manifest" >"$work/uninstall.log" 2>&1 ||
        fail "uninstall.sh failed: $(tail -5 "$work/uninstall.log")"
    left=$(find "$destdir" -type f)
    if [ -n "$left" ]; then fail "files left after uninstall: $left"; else echo "  uninstall: every installed file removed"; fi
fi

# ---- make deb -----------------------------------------------------------------------------
echo "deb"
rm -f "$build"/deb/tamsel_*.deb
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
    fail "cpack failed:"
    tail -20 "$work/cpack.log" | sed 's/^/    /'
else
    deb=$(ls "$build"/deb/tamsel_*.deb)
    echo "  built ${deb#"$build"/}"
    echo "  lintian:"
    out=$(lintian --fail-on error "$deb" 2>&1)
    status=$?
    if [ -n "$out" ]; then echo "$out" | sed 's/^/    /'; else echo "    (no output, status $status)"; fi
    [ $status -eq 0 ] || fail "lintian reports errors (status $status)"

    depends=$(dpkg-deb -f "$deb" Depends)
    echo "  Depends: $depends"
    [[ "$depends" == *libsdl2-2.0-0* && "$depends" == *libc6* ]] ||
        fail "the dependencies found from the binaries lack SDL2 or libc: $depends"
    [ "$(dpkg-deb -f "$deb" Package)" = tamsel ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
        fail "package name or version is not tamsel $version"

    unpacked=$work/unpacked
    dpkg -x "$deb" "$unpacked" || fail "dpkg -x failed"
    check_tree "$unpacked/usr" "the package's /usr"
    extra=$(cd "$unpacked" && find . -mindepth 1 -maxdepth 1 ! -name usr)
    [ -z "$extra" ] || fail "the package holds more than /usr: $extra"
    owners=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$2 != "root/root"')
    [ -z "$owners" ] || fail "files not owned by root: $owners"
    for program in "$unpacked"/usr/bin/*; do
        out=$(file -b "$program")
        [[ "$out" == *", stripped"* ]] || fail "${program##*/} is not stripped: $out"
    done
    [ "$(gzip -dc "$unpacked/usr/share/doc/tamsel/changelog.gz" | head -1 | cut -d' ' -f1-2)" = "tamsel ($version)" ] ||
        fail "the changelog's first entry is not tamsel ($version)"
    if [ -e "$unpacked/usr/share/man/man1/tamsel.1.gz" ]; then
        "$unpacked/usr/bin/tamsel" --help >/dev/null || fail "the packaged tamsel --help failed"
    fi
fi

# ---- the thumbnailer as file managers run it ----------------------------------------
echo "thumbnailer"
if [ "$with_converter" -eq 1 ]; then
    if /usr/bin/python3 "$here/thumbnailer_tests.py" "$build" >"$work/thumbnailer.log" 2>&1; then
        sed 's/^/  /' "$work/thumbnailer.log"
    else
        sed 's/^/  /' "$work/thumbnailer.log"
        fail "the thumbnailer tests"
    fi
else
    echo "  skipped, the tamsel-blk target is not part of this build"
fi

if [ "$failures" -gt 0 ]; then
    echo "package tests: $failures failed; work folder kept: $work"
    exit 1
fi
rm -rf "$work"
echo "package tests: all passed"
