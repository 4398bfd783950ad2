#!/usr/bin/python3
"""The block files' thumbnailer as file managers run it, on an installed tree.

usage: thumbnailer_tests.py BUILD_FOLDER

Installs the build into a temporary DESTDIR with the prefix /usr and checks:
- the installed tamsel.thumbnailer: its TryExec, Exec and MimeType, the MIME
  type the installed MIME package gives *.blk;
- the Exec line run alone, as a table: any file name, sizes, the board beside
  the file, files that are not block files; each picture read back pixel by
  pixel; nothing but the output left behind, without HOME, with /tmp
  read-only;
- the same Exec line in a sandbox made as GNOME's is (a private mount
  namespace: a new root with only /usr, a private /tmp, the input bound as
  /tmp/gnome-desktop-file-to-thumbnail.blk, no environment);
- GNOME's own thumbnail factory (GnomeDesktop 3.0 through python3-gi, which
  runs the thumbnailer under bubblewrap), with the installed tree laid over
  /usr inside a private mount namespace, so the machine's /usr never changes.
  Skipped, and said so, when the factory or bwrap is not installed.

Needs root for the mount namespaces (unshare -m, overlayfs). Exits 0 when
every check holds.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

BLOCK_FILE_SIZE = 14496
FAILURES = []
SANDBOX_INPUT = "/tmp/gnome-desktop-file-to-thumbnail.blk"
SANDBOX_OUTPUT = "/tmp/gnome-desktop-thumbnailer.png"


def fail(text):
    FAILURES.append(text)
    print("  FAIL: " + text)


# ---- block files, boards and what their pictures must be ------------------------


def make_block_file(seed):
    """A block file whose every cell and entry tells where it is."""
    cells = bytearray()
    for b in range(8):
        for c in range(30):
            for r in range(30):
                cells += struct.pack("<h", (seed + 3 * b + c + 2 * r) % 16)
    palette = bytearray()
    for i in range(16):
        palette += struct.pack("<hhh", (4 * i + seed) % 64, 63 - 4 * i, (2 * i + 7 * seed) % 64)
    return bytes(cells + palette)


def level_of(value):
    return (value * 63 + 127) // 255


def cell(data, b, c, r):
    return struct.unpack_from("<h", data, b * 1800 + c * 60 + r * 2)[0]


def levels(data, i):
    return struct.unpack_from("<hhh", data, 14400 + 6 * i)


def sheet_pixel(data, x, y):
    """The grid of 4 x 2 blocks at scale 1."""
    b = x // 30 + 4 * (y // 30)
    return cell(data, b, x % 30, y % 30)


def board_pixel(data, places, x, y):
    i, j = x // 30, y // 30
    block = places.get((i, j))
    return 0 if block is None else cell(data, block, x % 30, y % 30)


def board_text(places):
    lines = []
    for j in range(10):
        lines.append("".join(str(places[(i, j)] + 1) if (i, j) in places else "." for i in range(10)))
    return "\n".join(lines) + "\n"


def expected_picture(width1, height1, pixel, size):
    """(width, height, function of (x, y)) for a picture of width1 x height1
    at scale 1 fitted to size: the largest whole scale, else every k-th pixel."""
    longer = max(width1, height1)
    if size >= longer:
        s = size // longer
        return width1 * s, height1 * s, lambda x, y: pixel(x // s, y // s)
    k = -(-longer // size)
    return -(-width1 // k), -(-height1 // k), lambda x, y: pixel(x * k, y * k)


# ---- reading a PNG with the standard library -----------------------------------


def read_png(path):
    """(width, height, rows of palette indices, palette) of an indexed PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, palette = 8, b"", []
    width = height = depth = colour_type = None
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8 : at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack_from(">IIBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[k : k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    if colour_type != 3:
        raise ValueError("colour type %d, not indexed" % colour_type)
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1 : pos + 1 + stride])
        pos += 1 + stride
        for k in range(stride):
            left = line[k - 1] if k >= 1 else 0
            up, corner = previous[k], previous[k - 1] if k >= 1 else 0
            if kind == 1:
                line[k] = (line[k] + left) & 255
            elif kind == 2:
                line[k] = (line[k] + up) & 255
            elif kind == 3:
                line[k] = (line[k] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[k] = (line[k] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        per = 8 // depth
        rows.append([(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1) for x in range(width)])
    return width, height, rows, palette


def check_picture(path, data, width, height, pixel, what):
    """The PNG at path against the expected picture and the file's palette."""
    try:
        w, h, rows, palette = read_png(path)
    except (OSError, ValueError, zlib.error) as problem:
        fail("%s: the output is not a picture: %s" % (what, problem))
        return
    if (w, h) != (width, height):
        fail("%s: %d x %d, not %d x %d" % (what, w, h, width, height))
        return
    for y in range(h):
        for x in range(w):
            if rows[y][x] != pixel(x, y):
                fail("%s: pixel (%d, %d) is entry %d, not %d" % (what, x, y, rows[y][x], pixel(x, y)))
                return
    # Each entry in the file's own levels, widened to 8 bits as the window
    # shows them; rounding back gives the level.
    for i in range(16):
        if tuple(level_of(v) for v in palette[i]) != levels(data, i):
            fail("%s: palette entry %d is %s, not the file's levels %s" % (what, i, palette[i], levels(data, i)))
            return


# ---- running the installed thumbnailer ------------------------------------------


def read_thumbnailer(path):
    entry = {}
    with open(path) as f:
        lines = f.read().splitlines()
    if not lines or lines[0] != "[Thumbnailer Entry]":
        fail("%s does not start with [Thumbnailer Entry]" % path)
    for line in lines[1:]:
        if "=" in line:
            key, value = line.split("=", 1)
            entry[key] = value
    return entry


def exec_argv(entry, program_folder, input_path, output_path, size):
    argv = []
    for word in entry["Exec"].split():
        word = word.replace("%i", input_path).replace("%o", output_path).replace("%s", str(size))
        argv.append(word)
    if program_folder and "/" not in argv[0]:
        argv[0] = os.path.join(program_folder, argv[0])
    return argv


def listing(folder):
    return sorted(os.listdir(folder))


def run_alone(entry, bindir, folder, name, content, size, board=None, env=None, extra_prefix=()):
    """Writes the input (and its board) into a fresh folder, runs the Exec
    line there; returns (status, stderr, output path, files left)."""
    case = tempfile.mkdtemp(dir=folder)
    path = os.path.join(case, name)
    if content is None:
        os.mkdir(path)
    elif content == "fifo":
        os.mkfifo(path)
    else:
        with open(path, "wb") as f:
            f.write(content)
    if board is not None:
        stem = name[: -len(".blk")] if name.lower().endswith(".blk") else name
        with open(os.path.join(case, stem + ".BRD"), "w") as f:
            f.write(board)
    before = set(listing(case))
    output = os.path.join(case, "out.png")
    argv = list(extra_prefix) + exec_argv(entry, bindir, path, output, size)
    done = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=20)
    left = sorted(set(listing(case)) - before)
    return done.returncode, done.stderr.strip(), output, left


def alone_tests(entry, bindir, work):
    print("alone")
    data = make_block_file(5)
    other = make_block_file(11)
    places = {(0, 0): 0, (3, 2): 4, (9, 9): 7, (5, 0): 2}
    clean_env = {"PATH": "/usr/bin:/bin"}  # no HOME, no DISPLAY, no XDG_*

    sheet = lambda d: (lambda x, y: sheet_pixel(d, x, y))
    # name, contents, size, board beside it, the picture at scale 1 (w, h, pixel)
    cases = [
        ("gnome-desktop-file-to-thumbnail.blk", data, 256, None, (120, 60, sheet(data))),
        ("forest tiles (old).blk", data, 128, None, (120, 60, sheet(data))),
        ("-starts-with-a-dash.BLK", other, 1024, None, (120, 60, sheet(other))),
        ("no extension", other, 512, None, (120, 60, sheet(other))),
        ("\u00fcml\u00e4ut.blk", data, 100, None, (120, 60, sheet(data))),
        ("TINY.BLK", data, 1, None, (120, 60, sheet(data))),
        ("WITHBRD.BLK", data, 256, board_text(places), (300, 300, lambda x, y: board_pixel(data, places, x, y))),
        ("BIGBRD.blk", other, 600, board_text(places), (300, 300, lambda x, y: board_pixel(other, places, x, y))),
        ("EMPTYBRD.BLK", data, 256, board_text({}), (120, 60, sheet(data))),
        ("BADBRD.BLK", data, 256, "not a board\n", (120, 60, sheet(data))),
    ]
    for name, content, size, board, (w1, h1, pixel) in cases:
        what = "%r at %d%s" % (name, size, " with a board" if board else "")
        status, err, output, left = run_alone(entry, bindir, work, name, content, size, board, clean_env)
        if status != 0:
            fail("%s: status %d: %s" % (what, status, err))
            continue
        if left != ["out.png"]:
            fail("%s: left %s, not only out.png" % (what, left))
        width, height, expected = expected_picture(w1, h1, pixel, size)
        check_picture(output, content, width, height, expected, what)
        print("  %s: %d x %d" % (what, width, height))

    png = b"\x89PNG\r\n\x1a\n" + bytes(100)
    # name, contents, the status, a word the message must hold
    refused = [
        ("text.blk", b"just some text\n", 1, "not a block file"),
        ("empty.blk", b"", 1, "0 bytes"),
        ("short.blk", data[:-1], 1, "14495 bytes"),
        ("long.blk", data + b"\0", 1, "14497 bytes"),
        ("picture.blk", png, 1, "not a block file"),
        ("folder.blk", None, 1, "not a plain file"),
        ("pipe.blk", "fifo", 1, "not a plain file"),
    ]
    for name, content, want, word in refused:
        status, err, output, left = run_alone(entry, bindir, work, name, content, 256, None, clean_env)
        print("  %s: status %d, %s" % (name, status, err))
        if status != want or word not in err:
            fail("%s: status %d (not %d), %r" % (name, status, want, err))
        if left:
            fail("%s: left %s" % (name, left))
    missing = exec_argv(entry, bindir, os.path.join(work, "missing.blk"), os.path.join(work, "out.png"), 256)
    done = subprocess.run(missing, capture_output=True, text=True, env=clean_env)
    print("  a missing file: status %d, %s" % (done.returncode, done.stderr.strip()))
    if done.returncode != 2 or os.path.exists(os.path.join(work, "out.png")):
        fail("a missing file: status %d" % done.returncode)

    # /tmp read-only (a private mount namespace): the output elsewhere is
    # made, the output into /tmp is refused and nothing is left there. The
    # program and the case's folder are bound under a private /mnt first, so
    # that a build tree under /tmp (a clean clone there) is still reached.
    folder = tempfile.mkdtemp(dir=work)
    source = os.path.join(folder, "RO.BLK")
    with open(source, "wb") as f:
        f.write(data)
    script = (
        'mount -t tmpfs tmpfs /mnt && mkdir /mnt/bin /mnt/case && mount --bind "%s" /mnt/bin && '
        'mount --bind "%s" /mnt/case && mount -t tmpfs -o ro tmpfs /tmp && '
        '"$@" /mnt/case/RO.BLK /mnt/case/out.png 256; echo "elsewhere $?"; '
        '"$@" /mnt/case/RO.BLK /tmp/out.png 256; echo "into /tmp $?"; ls -A /tmp | wc -l'
    ) % (bindir, folder)
    program = exec_argv(entry, "/mnt/bin", "", "", 0)[:-3]
    done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh"] + program,
                          capture_output=True, text=True, env=clean_env)
    print("  /tmp read-only: " + " / ".join(done.stdout.split("\n")[:3]) + "; " + done.stderr.strip())
    lines = done.stdout.split("\n")
    if done.returncode != 0 or len(lines) < 3:
        fail("/tmp read-only: the namespace could not be made: " + done.stderr.strip())
    else:
        if lines[0] != "elsewhere 0":
            fail("/tmp read-only: the thumbnail elsewhere: " + lines[0])
        else:
            check_picture(os.path.join(folder, "out.png"), data, 240, 120,
                          lambda x, y: sheet_pixel(data, x // 2, y // 2), "/tmp read-only")
        if lines[1] != "into /tmp 2":
            fail("/tmp read-only: a thumbnail into it: " + lines[1])
        if lines[2] != "0":
            fail("/tmp read-only: %s files in /tmp" % lines[2])


def sandbox_script():
    """A root made as GNOME's sandbox is: only /usr (the installed tree laid
    over the machine's), the links to it, a private /tmp with the input bound
    in; then the Exec line with no environment. $1 stage, $2 root, $3 input,
    $4 output folder; the rest the command."""
    return r"""
set -e
stage=$1 root=$2 input=$3 out=$4; shift 4
mount -t tmpfs tmpfs "$root"
mkdir "$root/usr" "$root/tmp" "$root/proc" "$root/dev"
mount -t overlay overlay -o "lowerdir=$stage/usr:/usr" "$root/usr"
for l in bin lib lib64 sbin; do [ -L "/$l" ] && ln -s "usr/$l" "$root/$l"; done
mount -t tmpfs tmpfs "$root/tmp"
touch "$root/tmp/gnome-desktop-file-to-thumbnail.blk"
mount --bind -o ro "$input" "$root/tmp/gnome-desktop-file-to-thumbnail.blk"
set +e
chroot "$root" /usr/bin/env -i "$@"
status=$?
cp "$root/tmp/gnome-desktop-thumbnailer.png" "$out/" 2>/dev/null
ls -A "$root/tmp" > "$out/left"
echo "status $status"
"""


def sandbox_tests(entry, stage, work):
    print("in a sandbox made as GNOME's (only /usr, a private /tmp, no environment)")
    data = make_block_file(9)
    for name, content, want in [("block file", data, 0), ("text", b"hello\n", 1)]:
        case = tempfile.mkdtemp(dir=work)
        source = os.path.join(case, "input")
        with open(source, "wb") as f:
            f.write(content)
        root = os.path.join(case, "root")
        os.mkdir(root)
        argv = exec_argv(entry, None, SANDBOX_INPUT, SANDBOX_OUTPUT, 256)
        done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", sandbox_script(), "sh",
                               stage, root, source, case] + argv, capture_output=True, text=True)
        status = done.stdout.strip().split()[-1] if done.stdout.strip() else "none"
        left = open(os.path.join(case, "left")).read().split() if os.path.exists(os.path.join(case, "left")) else []
        print("  %s: status %s, /tmp holds %s; %s" % (name, status, left, done.stderr.strip()))
        if status != str(want):
            fail("sandbox, %s: status %s, not %d: %s" % (name, status, want, done.stderr.strip()))
            continue
        expected_left = ["gnome-desktop-file-to-thumbnail.blk"] + (["gnome-desktop-thumbnailer.png"] if want == 0 else [])
        if sorted(left) != sorted(expected_left):
            fail("sandbox, %s: /tmp holds %s" % (name, left))
        if want == 0:
            check_picture(os.path.join(case, "gnome-desktop-thumbnailer.png"), data, 240, 120,
                          lambda x, y: sheet_pixel(data, x // 2, y // 2), "sandbox")


FACTORY = r"""
import os, sys
import gi
gi.require_version("GnomeDesktop", "3.0")
from gi.repository import GnomeDesktop, Gio, GLib
factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.LARGE)
for path in sys.argv[1:]:
    uri = Gio.File.new_for_path(path).get_uri()
    mime, _ = Gio.content_type_guess(path, None)
    mtime = int(os.stat(path).st_mtime)
    can = factory.can_thumbnail(uri, mime, mtime)
    try:
        pixbuf = factory.generate_thumbnail(uri, mime, None)
    except GLib.Error as error:
        pixbuf = None
        print("%s %s can=%s error %s" % (os.path.basename(path), mime, can, error.message.replace(" ", "_")))
        continue
    if pixbuf is None:
        print("%s %s can=%s none" % (os.path.basename(path), mime, can))
        continue
    factory.save_thumbnail(pixbuf, uri, mtime, None)
    pixels = pixbuf.get_pixels()
    stride, channels = pixbuf.get_rowstride(), pixbuf.get_n_channels()
    corner = pixels[0:3].hex()
    inner = pixels[stride * 3 + channels * 5 : stride * 3 + channels * 5 + 3].hex()
    print("%s %s can=%s %dx%d %s %s" % (os.path.basename(path), mime, can, pixbuf.get_width(),
                                       pixbuf.get_height(), corner, inner))
"""


def factory_available():
    if not shutil.which("bwrap"):
        return "bwrap (bubblewrap) is not installed"
    probe = subprocess.run(["/usr/bin/python3", "-c",
                            "import gi; gi.require_version('GnomeDesktop', '3.0'); "
                            "from gi.repository import GnomeDesktop"], capture_output=True, text=True)
    if probe.returncode != 0:
        return "GnomeDesktop 3.0 cannot be imported (gir1.2-gnomedesktop-3.0, python3-gi): " + \
            probe.stderr.strip().splitlines()[-1]
    return None


def factory_tests(stage, work):
    print("GNOME's thumbnail factory (bubblewrap)")
    missing = factory_available()
    if missing:
        print("  SKIPPED: " + missing + "; scripts/install-deps.sh test installs it")
        return
    data = make_block_file(3)
    files = os.path.join(work, "files")
    os.mkdir(files)
    for name, content in [("FOREST.BLK", data), ("forest tiles (old).blk", data), ("notes.blk", b"some text\n")]:
        with open(os.path.join(files, name), "wb") as f:
            f.write(content)
    upper, lower_work = os.path.join(work, "upper"), os.path.join(work, "overlay-work")
    os.mkdir(upper)
    os.mkdir(lower_work)
    with open(os.path.join(work, "factory.py"), "w") as f:
        f.write(FACTORY)
    # The installed tree laid over /usr in a private namespace: bwrap then
    # binds that /usr into its sandbox, as for a package installed for real.
    script = r"""
set -e
mount -t overlay overlay -o "lowerdir=$1/usr:/usr,upperdir=$2,workdir=$3" /usr
update-mime-database /usr/share/mime
shift 3
exec "$@"
"""
    env = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(work, "home"), "XDG_CACHE_HOME": os.path.join(work, "cache"),
           "XDG_DATA_DIRS": "/usr/share"}
    os.mkdir(env["HOME"])
    done = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh", stage, upper,
                           lower_work, "/usr/bin/python3", os.path.join(work, "factory.py")] +
                          [os.path.join(files, n) for n in ("FOREST.BLK", "forest tiles (old).blk", "notes.blk")],
                          capture_output=True, text=True, env=env, timeout=120)
    for line in done.stdout.splitlines():
        print("  " + line)
    if done.returncode != 0:
        fail("the factory's run: status %d: %s" % (done.returncode, done.stderr.strip()[-500:]))
        return
    results = {line.split(" application")[0]: line for line in done.stdout.splitlines()}
    # The thumbnail of 256 pixels (LARGE): 240 x 120, the corner cell 0 of
    # block 1, colour (seed + 0) % 16 = 3, in the file's own levels.
    r, g, b = levels(data, cell(data, 0, 0, 0))
    for name in ("FOREST.BLK", "forest tiles (old).blk"):
        line = results.get(name, "")
        if "application/x-korrin-blocks can=True 240x120" not in line:
            fail("the factory's thumbnail of %r: %r" % (name, line))
        elif level_of(int(line.split()[-2][0:2], 16)) != r:
            fail("the factory's thumbnail of %r is not in the file's palette: %r" % (name, line))
    line = results.get("notes.blk", "")
    if "can=True" not in line or " 240x120" in line:
        fail("the factory made a thumbnail of a file that is not a block file: %r" % line)
    saved = []
    for folder, _, names in os.walk(env["XDG_CACHE_HOME"]):
        saved += [os.path.relpath(os.path.join(folder, n), env["XDG_CACHE_HOME"]) for n in names]
    print("  saved in the cache: %s" % sorted(saved))
    if len([s for s in saved if s.startswith("thumbnails/large/")]) != 2:
        fail("the factory's cache holds %s, not two large thumbnails" % saved)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    build = os.path.realpath(sys.argv[1])
    # A work folder outside /tmp, which one test makes read-only.
    work = tempfile.mkdtemp(prefix="thumbnailer-tests.", dir=build)
    stage = os.path.join(work, "stage")
    manifest = os.path.join(build, "install_manifest.txt")
    kept = open(manifest, "rb").read() if os.path.exists(manifest) else None
    try:
        done = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], capture_output=True, text=True,
                              env=dict(os.environ, DESTDIR=stage))
        if done.returncode != 0:
            fail("cmake --install: " + done.stderr.strip())
            return 1
        print("installed tree")
        thumbnailer = os.path.join(stage, "usr/share/thumbnailers/tamsel.thumbnailer")
        if not os.path.exists(thumbnailer):
            fail("no share/thumbnailers/tamsel.thumbnailer installed")
            return 1
        entry = read_thumbnailer(thumbnailer)
        print("  tamsel.thumbnailer: " + "; ".join("%s=%s" % kv for kv in sorted(entry.items())))
        bindir = os.path.join(stage, "usr/bin")
        if not os.access(os.path.join(bindir, entry.get("TryExec", "")), os.X_OK):
            fail("TryExec=%s is not an installed program" % entry.get("TryExec"))
        if not {"%i", "%o", "%s"} <= set(entry.get("Exec", "").split()):
            fail("Exec does not take %%i %%o %%s: %s" % entry.get("Exec"))
        mime = os.path.join(work, "mime")
        os.makedirs(os.path.join(mime, "packages"))
        shutil.copy(os.path.join(stage, "usr/share/mime/packages/tamsel.xml"), os.path.join(mime, "packages"))
        subprocess.run(["update-mime-database", mime], capture_output=True)
        globs = open(os.path.join(mime, "globs2")).read()
        types = [t for t in entry.get("MimeType", "").split(";") if t]
        print("  MimeType %s; the MIME package's globs: %s" % (types, [l for l in globs.splitlines() if "blk" in l]))
        if types != ["application/x-korrin-blocks"] or "application/x-korrin-blocks:*.blk" not in globs:
            fail("the thumbnailer's MimeType %s is not the MIME package's type of *.blk" % types)

        alone_tests(entry, bindir, work)
        sandbox_tests(entry, stage, work)
        factory_tests(stage, work)
    finally:
        if kept is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            open(manifest, "wb").write(kept)
        if not FAILURES:
            shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        print("thumbnailer tests: %d failed; work folder kept: %s" % (len(FAILURES), work))
        return 1
    print("thumbnailer tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
