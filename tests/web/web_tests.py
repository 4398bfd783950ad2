#!/usr/bin/python3
"""The editor in a real browser: build-web/ served on 127.0.0.1, headless
Chromium driven over the DevTools protocol.

usage: web_tests.py --site build-web --screens build/expected_screen [--screenshot PNG]

Every screen the page shows is compared, pixel for pixel, with the screen
that the editor's own core draws after the same input (expected_screen,
built in the host build with the scripted backend). Prints one line per
failed check and "N passed, N failed"; exits 1 when a check failed. On a
failure the work folder (the pictures, as .ppm, both ways) is kept.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Server  # noqa: E402

BLOCK_FILE_BYTES = 14496

# Screen positions the tests click (the editor's layout).
def cell(c, r):
    return 10 * c + 5, 10 * r + 5

def place(i, j):
    """The middle of place (i, j) of the board (B)."""
    return 30 * i + 15, 30 * j + 15

def swatch(i):
    return 40 * i + 20, 390

def thumbnail(k):
    return 326, 31 + 31 * k + 15

RED_BOX = (48, 309)
SAVE_FILE = (470, 167)
LOAD_FILE = (470, 200)
QUIT = (470, 231)
RESTING = (600, 470)  # on the title row: nothing happens there

# Modifiers: the editor's bits, and the DevTools bits of the same keys.
SHIFT, CTRL = 1, 2
DEVTOOLS_MODIFIERS = {SHIFT: 8, CTRL: 2}

def devtools_modifiers(mods):
    return sum(bit for mod, bit in DEVTOOLS_MODIFIERS.items() if mods & mod)

# Command keys (pressed while no prompt waits): the DevTools key value, code
# and virtual key code, and the editor's code.
EXTENDED = 256
COMMAND_KEYS = {
    "ArrowUp": ("ArrowUp", "ArrowUp", 38, EXTENDED + 72),
    "ArrowDown": ("ArrowDown", "ArrowDown", 40, EXTENDED + 80),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, EXTENDED + 75),
    "ArrowRight": ("ArrowRight", "ArrowRight", 39, EXTENDED + 77),
    "Delete": ("Delete", "Delete", 46, EXTENDED + 83),
    "F1": ("F1", "F1", 112, EXTENDED + 59),
}

def command_key(name, mods):
    """The DevTools key event for `name` (a letter, a digit or a name of
    COMMAND_KEYS) with `mods`, and the editor's code for it."""
    if name in COMMAND_KEYS:
        key, code, virtual, editor_code = COMMAND_KEYS[name]
        return key, code, None, virtual, editor_code
    text = name.upper() if mods & SHIFT else name
    code = ("Digit" if name.isdigit() else "Key") + name.upper()
    return text, code, None if mods & CTRL else text, ord(name.upper()), ord(name.lower())

# Keys: the DevTools key event and the codes the editor's prompt gets.
SPECIAL_KEYS = {
    "Enter": ("Enter", "Enter", "\r", 13, [13]),
    "Backspace": ("Backspace", "Backspace", None, 8, [8]),
    "Tab": ("Tab", "Tab", None, 9, [9]),
    "Escape": ("Escape", "Escape", None, 27, [27]),
    "ArrowUp": ("ArrowUp", "ArrowUp", None, 38, [0, 72]),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", None, 37, [0, 75]),
    "Delete": ("Delete", "Delete", None, 46, [0, 83]),
}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.skipped = 0

    def check(self, ok, label, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL %s%s" % (label, ": " + detail if detail else ""), flush=True)
        return ok

    def skip(self, test, reason):
        """A test that cannot run on this build: said, counted apart."""
        self.skipped += 1
        print("SKIP %s: %s" % (test, reason), flush=True)


class Editor:
    """Input to the page, kept as the session that expected_screen replays."""

    def __init__(self, page, checks, tool, folder, work):
        self.page = page
        self.checks = checks
        self.tool = tool
        self.folder = folder  # the core's own current folder
        self.work = work
        self.events = []
        self.box = None
        self.recovery_state = None

    def started(self):
        """The page was (re)loaded: a new program, a new session."""
        self.page.wait_idle()
        self.events = []
        self.recovery_state = None
        self.box = self.page.canvas_box()

    def css(self, sx, sy):
        b = self.box
        return (b["left"] + (sx + 0.5) * b["width"] / b["columns"],
                b["top"] + (sy + 0.5) * b["height"] / b["rows"])

    def move(self, at, held=False):
        self.page.mouse("mouseMoved", *self.css(*at), held)
        self.events.append("p %d %d %d" % (at[0], at[1], held))

    def seen(self, css_x, css_y):
        """The screen position of a page position: clamped to the screen."""
        b = self.box
        x = int((css_x - b["left"]) * b["columns"] // b["width"])
        y = int((css_y - b["top"]) * b["rows"] // b["height"])
        return min(max(x, 0), b["columns"] - 1), min(max(y, 0), b["rows"] - 1)

    def move_outside(self, css_x, css_y, held):
        """A move to a page position outside the canvas: the editor sees the
        position clamped to the screen's edge, with the button up."""
        self.page.mouse("mouseMoved", css_x, css_y, held)
        self.events.append("p %d %d 0" % self.seen(css_x, css_y))

    def release_outside(self, css_x, css_y):
        self.page.mouse("mouseReleased", css_x, css_y, False)
        self.events.append("p %d %d 0" % self.seen(css_x, css_y))

    def press(self, at):
        self.page.mouse("mousePressed", *self.css(*at), True)
        self.events.append("p %d %d 1" % at)

    def release(self, at):
        self.page.mouse("mouseReleased", *self.css(*at), False)
        self.events.append("p %d %d 0" % at)

    def click(self, at):
        self.move(at)
        self.press(at)
        self.release(at)
        self.page.wait_idle()

    def button_click(self, at, button="left", mods=0):
        """A press and release of `button` at `at`, with the modifier keys
        `mods` held from the move there on."""
        right = 1 if button == "right" else 0
        x, y = self.css(*at)
        bits = devtools_modifiers(mods)
        self.page.mouse("mouseMoved", x, y, False, button, bits)
        self.events.append("q %d %d 0 0 %d" % (at[0], at[1], mods))
        self.page.mouse("mousePressed", x, y, True, button, bits)
        self.events.append("q %d %d %d %d %d" % (at[0], at[1], 1 - right, right, mods))
        self.page.mouse("mouseReleased", x, y, False, button, bits)
        self.events.append("q %d %d 0 0 %d" % (at[0], at[1], mods))
        self.page.wait_idle()

    def command(self, name, mods=0, down=True, up=True):
        """A command key (a letter, a digit or a name of COMMAND_KEYS),
        pressed and released (or one of them) while no prompt waits."""
        key, code, text, virtual, editor_code = command_key(name, mods)
        bits = devtools_modifiers(mods)
        if down:
            self.page.key(key, code, text, virtual, bits, up=False)
            self.command_arrived(editor_code, mods, True)
            self.page.wait_idle()
        if up:
            self.page.key(key, code, text, virtual, bits, down=False)
            self.command_arrived(editor_code, mods, False)
            self.page.wait_idle()

    def dropped(self, count, name):
        """The session of a drop as the page gives it: it ends the pointer's
        wait, and the editor takes the drop in that poll; `name` is the file
        in the core's folder ("-": none)."""
        last = next((e for e in reversed(self.events) if e[0] in "pq"), "p 0 0 0")
        self.events += [last, "f %d %s" % (count, name)]

    def command_arrived(self, code, mods, pressed):
        """The session of a command key as the page gives it: it ends the
        pointer's wait, which gives the pointer's state again, and the
        editor takes the key after that state."""
        last = next((e for e in reversed(self.events) if e[0] in "pq"), "p 0 0 0")
        self.events += [last, "c %d %d %d" % (code, mods, pressed)]

    def clipboard_key(self, letter):
        """Ctrl+C, Ctrl+X or Ctrl+V: the browser's copy, cut or paste event,
        which reaches the editor as that key pressed."""
        key, code, text, virtual, editor_code = command_key(letter, CTRL)
        self.page.key(key, code, text, virtual, devtools_modifiers(CTRL))
        self.command_arrived(editor_code, CTRL, True)
        self.page.wait_idle()

    def clipboard_holds(self, text):
        """The desktop's clipboard as the core reads it in the session (one
        text a session)."""
        path = os.path.join(self.work, "clipboard-%d.txt" % len(self.events))
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        self.events.append("x " + path)

    def tap(self, at):
        """A touch on the screen position `at`: pressed there, then released."""
        x, y = self.css(*at)
        self.page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.events.append("p %d %d 1" % at)
        self.page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.events.append("p %d %d 0" % at)
        self.page.wait_idle()

    def insert_text(self, text):
        """Text as an on-screen keyboard enters it into the focused field."""
        self.page.send("Input.insertText", text=text)
        self.events.extend("k %d" % ord(c) for c in text)
        self.page.wait_idle()

    def type(self, keys, prompt=True):
        """Presses `keys` (characters, or names of SPECIAL_KEYS); the editor
        gets them only when a prompt waits."""
        for key in keys:
            if key in SPECIAL_KEYS:
                name, code, text, virtual, codes = SPECIAL_KEYS[key]
            else:
                name, text, virtual, codes = key, key, ord(key.upper()), [ord(key)]
                code = ("Digit" if key.isdigit() else "Key") + key.upper() if key.isalnum() else "Space"
            self.page.key(name, code, text, virtual)
            if prompt:
                self.events.extend("k %d" % c for c in codes)
            self.page.wait_idle()

    def file_command(self, button, name):
        """SAVE FILE or LOAD FILE with a name typed key by key (a list, for
        named keys) and Enter; then the pointer at rest."""
        self.click(button)
        self.type(list(name) + ["Enter"])
        self.move(RESTING)

    def core_file(self, name):
        """The bytes of `name` as the core itself saved it."""
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def expected(self):
        out = os.path.join(self.work, "expected.rgb")
        session = self.events + ["d " + os.path.join(self.work, "desktop.txt")]
        subprocess.run([self.tool, out], input="\n".join(session) + "\n", text=True, cwd=self.folder, check=True,
                       env=dict(os.environ, XDG_STATE_HOME=self.state_folder()))
        with open(out, "rb") as f:
            data = f.read()
        return (640, len(data) // (640 * 3), data)

    def state_folder(self):
        """The state folder for one run of the core: empty, or a copy of
        `recovery_state` (the recovery copies the page left)."""
        folder = os.path.join(self.work, "core-state")
        shutil.rmtree(folder, ignore_errors=True)
        if self.recovery_state:
            shutil.copytree(self.recovery_state, folder)
        else:
            os.makedirs(folder)
        return folder

    def expected_desktop(self):
        """The core's window title and clipboard text after the session."""
        self.expected()
        with open(os.path.join(self.work, "desktop.txt"), encoding="utf-8") as f:
            title, _, clip = f.read().partition("\n")
        return title, clip

    def screen_is_expected(self, label):
        self.page.wait_idle()
        width, height, got = self.page.canvas_rgb()
        ew, eh, want = self.expected()
        if (width, height) != (ew, eh):
            return self.checks.check(False, label, "canvas is %dx%d, the core's screen %dx%d" % (width, height, ew, eh))
        if got == want:
            return self.checks.check(True, label)
        differ = [i for i in range(0, len(got), 3) if got[i:i + 3] != want[i:i + 3]]
        first = differ[0] // 3
        name = label.replace(" ", "-").replace(",", "")
        write_ppm(os.path.join(self.work, name + ".page.ppm"), width, height, got)
        write_ppm(os.path.join(self.work, name + ".core.ppm"), width, height, want)
        return self.checks.check(False, label, "%d pixels differ; the first at (%d, %d) is %s in the page, %s in the core"
                                 % (len(differ), first % width, first // width, tuple(got[differ[0]:differ[0] + 3]),
                                    tuple(want[differ[0]:differ[0] + 3])))


def write_ppm(path, width, height, rgb):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height) + rgb)


# Eight trees (sky, dark leaves, light leaves, trunk, ground), and the
# start-up palette with a warmer brown and a paler sky: a file that changes
# blocks and palette when it is loaded.
TREES = [(9, 2, 10, 6, 2), (1, 2, 10, 6, 6), (11, 12, 14, 6, 2), (3, 4, 12, 8, 7),
         (9, 10, 14, 6, 2), (0, 2, 10, 8, 7), (1, 5, 13, 6, 8), (15, 2, 10, 6, 2)]
PALETTE = [(0, 0, 0), (0, 0, 45), (0, 45, 0), (0, 45, 45), (45, 0, 0), (45, 0, 45), (40, 24, 8), (45, 45, 45),
           (25, 25, 25), (24, 40, 63), (0, 63, 0), (0, 63, 63), (63, 0, 0), (63, 0, 63), (63, 63, 0), (63, 63, 63)]


def block_file():
    """A block file with a tree in every block and a palette of its own."""
    values = []
    for b, (sky, dark, light, trunk, ground) in enumerate(TREES):
        for c in range(30):
            for r in range(30):
                colour = sky
                if (c - 14.5) ** 2 + (r - 11) ** 2 <= 72:
                    colour = light if (c * 3 + r * 5 + b) % 7 == 0 else dark
                elif 13 <= c <= 16 and r >= 18:
                    colour = trunk
                if r >= 27:
                    colour = ground
                values.append(colour)
    for levels in PALETTE:
        values += levels
    return b"".join(v.to_bytes(2, "little") for v in values)


def in_storage(page, name):
    """The bytes of `name` as IndexedDB holds them (base64), or None."""
    value = page.evaluate("""new Promise((resolve, reject) => {
        const open = indexedDB.open('/tamsel');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/tamsel/%s');
            get.onsuccess = () => {
                db.close();
                const r = get.result;
                if (!r) return resolve(null);
                let text = '';
                for (const byte of r.contents) text += String.fromCharCode(byte);
                resolve(btoa(text));
            };
            get.onerror = () => reject(get.error);
        };
    })""" % name)
    return None if value is None else base64.b64decode(value)


def stored_under(page, folder):
    """Every file IndexedDB holds under `folder` (a path in the page):
    path -> bytes."""
    value = page.evaluate("""new Promise((resolve, reject) => {
        const open = indexedDB.open('/tamsel');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const files = {};
            const cursor = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
            cursor.onsuccess = () => {
                const c = cursor.result;
                if (!c) { db.close(); return resolve(files); }
                if (String(c.key).startsWith(%r) && c.value.contents) {
                    let text = '';
                    for (const byte of c.value.contents) text += String.fromCharCode(byte);
                    files[c.key] = btoa(text);
                }
                c.continue();
            };
            cursor.onerror = () => reject(cursor.error);
        };
    })""" % (folder + "/"))
    return {path: base64.b64decode(data) for path, data in value.items()}


def listed_files(page):
    return page.evaluate("[...document.querySelectorAll('#files .name')].map(e => e.textContent)")


def reload(page, editor):
    """Reloads the page; answers the browser's "leave this page?" question
    when it comes. Returns whether it came."""
    page.browser.drop_events("Page.javascriptDialogOpening")
    page.browser.drop_events("Page.loadEventFired")
    page.send("Page.reload")
    asked = False
    deadline = time.monotonic() + 30
    while True:
        events = page.browser.events
        dialog = next((e for e in events if e["method"] == "Page.javascriptDialogOpening"
                       and e.get("sessionId") == page.session), None)
        if dialog:
            events.remove(dialog)
            asked = dialog["params"]["type"] == "beforeunload"
            page.send("Page.handleJavaScriptDialog", accept=True)
        if any(e["method"] == "Page.loadEventFired" and e.get("sessionId") == page.session for e in events):
            break
        if time.monotonic() > deadline:
            raise TimeoutError("the page did not load again")
        page.browser.send("Browser.getVersion")  # takes the events that came meanwhile
        time.sleep(0.01)
    editor.started()
    return asked


def add_file(page, path):
    document = page.send("DOM.getDocument")["root"]["nodeId"]
    node = page.send("DOM.querySelector", nodeId=document, selector="#add")["nodeId"]
    page.evaluate("document.getElementById('message').textContent = ''")
    page.send("DOM.setFileInputFiles", nodeId=node, files=[path])
    return page.wait_for("document.getElementById('message').textContent", what="the page's answer to Add")


def file_button(page, name, label, later=False):
    """Clicks the `label` button (Download, Delete) of `name` in the list;
    `later` lets the call return before a question the click asks."""
    click = ("[...document.querySelectorAll('#files li')].find(li => li.querySelector('.name')"
             ".textContent === %r).querySelector('button[title^=%s]').click()" % (name, label))
    page.evaluate("setTimeout(() => %s, 0)" % click if later else click)


def download(page, name, folder, keep=False):
    """The bytes Download gives for `name` (with the name the browser saved
    it under, when `keep`)."""
    page.browser.drop_events("Browser.downloadProgress")
    page.browser.drop_events("Browser.downloadWillBegin")
    file_button(page, name, "Download")
    saved_as = page.browser.wait_event("Browser.downloadWillBegin")["suggestedFilename"]
    page.browser.wait_event("Browser.downloadProgress", match=lambda p: p["state"] in ("completed", "canceled"))
    path = os.path.join(folder, saved_as)
    with open(path, "rb") as f:
        data = f.read()
    if keep:
        return saved_as, data
    os.unlink(path)
    return data


def answer_question(page, accept):
    """Answers the question (confirm) the page asks; returns its text."""
    dialog = page.wait_event("Page.javascriptDialogOpening")
    page.send("Page.handleJavaScriptDialog", accept=accept)
    return dialog["message"]


# ---- the tests ---------------------------------------------------------------
# Each test starts from a state it sets up itself (Run.fresh: a new tab on an
# empty folder), so any one of them can run alone or in another order.

class Run:
    """What the tests share: the browser, the served page, the checks."""

    def __init__(self, browser, server, checks, tool, site, work, screenshot):
        self.browser = browser
        self.server = server
        self.url = server.url
        self.checks = checks
        self.check = checks.check
        self.skip = checks.skip
        self.tool = tool
        self.site = os.path.abspath(site)
        self.work = work
        self.screenshot = screenshot
        self.core_folder = os.path.join(work, "core")
        self.pages = []

    def close_pages(self):
        for page in self.pages:
            try:
                self.browser.send("Target.closeTarget", targetId=page.target)
            except Exception:
                pass
        self.pages = []

    def empty_core_folder(self):
        shutil.rmtree(self.core_folder, ignore_errors=True)
        os.makedirs(self.core_folder)

    def page(self, url=None, width=1280, height=800, scale=1, mobile=False, touch=False, before_load=None):
        """Another tab at `url` (the served page unless named), started;
        returns the page and an editor on the core's shared folder.
        `before_load`: a script run in the page before its own."""
        page = self.browser.new_page(width, height)
        self.pages.append(page)
        if before_load:
            page.send("Page.addScriptToEvaluateOnNewDocument", source=before_load)
        if scale != 1 or mobile:
            page.send("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                      mobile=mobile)
        if touch:
            page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        page.navigate(url or self.url)
        editor = Editor(page, self.checks, self.tool, self.core_folder, self.work)
        editor.started()
        return page, editor

    def fresh(self, files=None, **view):  # view: page()'s keywords
        """A new tab on an empty folder (the page's storage and the core's),
        holding `files` (name -> bytes) in both."""
        self.close_pages()
        # A new port is a new origin: its storage starts empty.
        self.server.close()
        self.server = Server(self.site)
        self.url = self.server.url
        self.empty_core_folder()
        page, editor = self.page(**view)
        for name, data in (files or {}).items():
            with open(os.path.join(self.core_folder, name), "wb") as f:
                f.write(data)
            page.evaluate("Module.folder.add(%r, Uint8Array.from(atob(%r), c => c.charCodeAt(0)))"
                          % (name, base64.b64encode(data).decode()))
        return page, editor


def test_start_up(run):
    page, editor = run.fresh()
    editor.screen_is_expected("start-up screen equals the core's")
    box = editor.box
    run.check(box["columns"] == 640 and box["rows"] == 480, "canvas is 640 x 480", str(box))
    # HiDPI: whole device pixels per screen pixel, the largest that fits.
    page.send("Emulation.setDeviceMetricsOverride", width=1500, height=1100, deviceScaleFactor=2, mobile=False)
    layout = page.wait_for("(() => { const c = document.getElementById('screen'), s = document.getElementById('stage');"
                           " const r = c.getBoundingClientRect(); return r.width > 700 && {width: r.width * 2,"
                           " height: r.height * 2, left: r.left * 2, top: r.top * 2, stageWidth: s.clientWidth * 2,"
                           " stageHeight: s.clientHeight * 2, rendering: getComputedStyle(c).imageRendering}; })()")
    scale = layout["width"] / 640
    run.check(scale == int(scale) and layout["height"] == 480 * scale and layout["left"] == int(layout["left"])
              and layout["top"] == int(layout["top"]), "HiDPI: the screen on whole device pixels", str(layout))
    run.check(640 * (scale + 1) > layout["stageWidth"] or 480 * (scale + 1) > layout["stageHeight"],
              "HiDPI: the largest whole scale that fits", str(layout))
    run.check(layout["rendering"] == "pixelated", "image-rendering is pixelated", layout["rendering"])


# Window sizes: (width, height, device pixels per CSS pixel, a phone, the
# canvas's width in CSS pixels). Wide enough, the panel is beside the screen;
# else below it. Scale 1 where it fits, smaller (not cut) where it does not,
# the full width on a phone.
VIEWPORTS = [
    (1280, 800, 1, False, 640),
    (911, 600, 1, False, 640),
    (800, 600, 1, False, 640),
    (704, 600, 1, False, 640),
    (700, 600, 1, False, 640),
    (640, 480, 1, False, 640),
    (600, 400, 1, False, 533),
    (390, 844, 3, True, 390),
]

GEOMETRY = """(() => {
    const c = document.getElementById('screen').getBoundingClientRect();
    const a = document.querySelector('aside').getBoundingClientRect();
    const view = document.documentElement;
    return {left: c.left, top: c.top, right: c.right, bottom: c.bottom, width: c.width,
            viewWidth: view.clientWidth, viewHeight: view.clientHeight,
            panelOverlaps: a.left < c.right && a.right > c.left && a.top < c.bottom && a.bottom > c.top,
            rendering: getComputedStyle(document.getElementById('screen')).imageRendering};
})()"""

# The panel can be brought into view and its Add is the element there.
PANEL_REACHABLE = """(() => {
    const add = document.querySelector('.add');
    add.scrollIntoView({block: 'end'});
    const r = add.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    window.scrollTo(0, 0);
    return !!hit && add.contains(hit);
})()"""


def test_viewports(run):
    for width, height, scale, mobile, canvas_width in VIEWPORTS:
        size = "%d x %d%s" % (width, height, " at %d px per px" % scale if scale != 1 else "")
        page, editor = run.fresh(width=width, height=height, scale=scale, mobile=mobile)
        g = page.wait_for("(() => { const g = %s; return Math.abs(g.width - %d) <= 1 && g; })()"
                          % (GEOMETRY, canvas_width), what="the canvas laid out at %s" % size)
        editor.box = page.canvas_box()
        run.check(g["left"] >= 0 and g["top"] >= 0 and g["right"] <= g["viewWidth"] + 0.5
                  and g["bottom"] <= g["viewHeight"] + 0.5 and not g["panelOverlaps"],
                  "%s: the whole screen in view, the panel off it" % size, str(g))
        run.check(g["rendering"] == "pixelated", "%s: drawn pixelated" % size)
        run.check(page.evaluate(PANEL_REACHABLE), "%s: the panel can be reached" % size)
        # Colour 15, a cell, then the menu's LOAD FILE (Enter: no name).
        editor.click(swatch(15))
        editor.click(cell(2, 2))
        editor.file_command(LOAD_FILE, [])
        editor.screen_is_expected("%s: colour 15 and the menu answer a click" % size)


def test_on_screen_keys(run):
    page, editor = run.fresh(width=390, height=844, scale=3, mobile=True, touch=True)
    field = "document.getElementById('keys')"
    run.check(page.evaluate(field + ".hidden"), "no key field while no prompt waits")
    editor.tap(cell(4, 4))  # painting by touch
    editor.tap(SAVE_FILE)
    shown = page.wait_for("(() => { const f = %s, c = document.getElementById('screen');"
                          " return !f.hidden && document.activeElement === f && {field: f.getBoundingClientRect().top,"
                          " canvas: c.getBoundingClientRect().bottom}; })()" % field,
                          what="the key field under the canvas")
    run.check(shown["field"] >= shown["canvas"] - 0.5, "the key field is under the canvas", str(shown))
    editor.insert_text("ab")
    editor.type(["Backspace"])
    # A word composed first (as on-screen keyboards do), then committed.
    page.send("Input.imeSetComposition", text="c", selectionStart=1, selectionEnd=1)
    editor.insert_text("c")
    editor.type(["Enter"])
    editor.move(RESTING)
    editor.screen_is_expected("keys from the field reach the prompt, touch paints")
    run.check(page.evaluate(field + ".hidden"), "the key field goes when the prompt ends")
    run.check(in_storage(page, "AC.BLK") == editor.core_file("AC.BLK"), "the name typed in the field saved AC.BLK")
    # Escape from a keyboard attached to the device cancels the prompt.
    editor.tap(SAVE_FILE)
    page.wait_for("document.activeElement === document.getElementById('keys')", what="the key field again")
    editor.insert_text("zz")
    editor.type(["Escape"])
    editor.move(RESTING)
    editor.screen_is_expected("Escape in the key field cancels the prompt")
    run.check(page.evaluate(field + ".hidden"), "the key field goes when Escape ends the prompt")
    run.check(in_storage(page, "ZZ.BLK") is None, "Escape in the key field stores nothing")


def test_editing(run):
    page, editor = run.fresh()
    pushed_before = page.evaluate("Module.device.pushedPixels")
    editor.click(cell(3, 4))
    pushed = page.evaluate("Module.device.pushedPixels") - pushed_before
    run.check(0 < pushed < 640 * 480 // 20, "a paint pushes only the tiles that changed", "%d pixels pushed" % pushed)
    # A drag along a row, then a colour, a block and a painted cell there.
    editor.move(cell(5, 6))
    editor.press(cell(5, 6))
    for c in range(6, 10):
        editor.move(cell(c, 6), held=True)
    editor.release(cell(9, 6))
    editor.click(swatch(4))
    editor.click(cell(10, 10))
    editor.click(thumbnail(2))
    editor.click(cell(1, 1))
    # A key while no prompt waits is a command key (9 does nothing); then
    # the red level of colour 4 through the prompt, with Backspace mending
    # and Tab ignored.
    editor.command("9")
    cursor = "document.getElementById('screen').style.cursor"
    run.check(page.evaluate(cursor) == "default", "the system pointer shows while the editor shows it")
    editor.click(RED_BOX)
    run.check(page.evaluate(cursor) == "none", "the system pointer is hidden while the editor hides it")
    editor.type(["5", "Backspace", "4", "Tab", "0", "Enter"])
    run.check(page.evaluate("document.activeElement === document.getElementById('screen')"),
              "Tab at a prompt keeps the focus on the canvas")
    editor.move(RESTING)
    run.check(page.evaluate(cursor) == "default", "the system pointer shows again after the prompt")
    run.check(page.evaluate("(document.getElementById('keys') || {hidden: true}).hidden"), "no key field without touch")
    editor.screen_is_expected("paint, drag, colour, block and level equal the core's")


# What the program takes from the page, kept in Module.input.taken as
# [kind, value]: "command" (the packed command key: code in bits 0-8,
# modifiers 9-10, pressed 11) and "pointer" (a queued state: x 0-9, y 10-18,
# left 20, right 21, modifiers 22-23).
RECORD_TAKEN = """(() => {
    const input = Module.input;
    input.taken = [];
    const record = (name, kind) => {
        const take = input[name];
        input[name] = () => { const value = take(); if (value >= 0) input.taken.push([kind, value]); return value; };
    };
    record('takeCommandKey', 'command');
    record('takePointer', 'pointer');
    return true;
})()"""


def taken(page, kind):
    """What the program took of `kind` since the last call, unpacked."""
    values = page.evaluate("(() => { const t = Module.input.taken; Module.input.taken = []; return t; })()")
    values = [v for k, v in values if k == kind]
    if kind == "command":
        return [(v & 0x1FF, v >> 9 & 3, bool(v >> 11 & 1)) for v in values]
    return [(v & 0x3FF, v >> 10 & 0x1FF, v >> 20 & 1, v >> 21 & 1, v >> 22 & 3) for v in values]


# Keys pressed while no prompt waits: (key, modifiers, the editor's code).
# Letters in lower case whatever Shift says, digits by their place, the
# keys without a character as 256 + their scan code.
COMMAND_KEY_CASES = [
    ("h", 0, ord("h")),
    ("r", SHIFT, ord("r")),
    ("z", CTRL, ord("z")),
    ("z", CTRL | SHIFT, ord("z")),
    ("y", CTRL, ord("y")),
    ("3", SHIFT, ord("3")),
    ("ArrowLeft", 0, EXTENDED + 75),
    ("ArrowUp", 0, EXTENDED + 72),
    ("ArrowRight", 0, EXTENDED + 77),
    ("ArrowDown", 0, EXTENDED + 80),
    ("Delete", 0, EXTENDED + 83),
    ("F1", 0, EXTENDED + 59),
]


def test_command_keys(run):
    page, editor = run.fresh()
    page.evaluate(RECORD_TAKEN)
    for name, mods, code in COMMAND_KEY_CASES:
        editor.command(name, mods)
        got = taken(page, "command")
        run.check(got == [(code, mods, True), (code, mods, False)],
                  "%s%s reaches the editor as code %d, pressed then released"
                  % ("Ctrl+" * bool(mods & CTRL) + "Shift+" * bool(mods & SHIFT), name, code), str(got))
    # Held: the browser's key repeat comes as more presses; leaving the
    # page (the window loses the keyboard) releases the key for the editor.
    editor.command("t", down=True, up=False)
    key, code, text, virtual, _ = command_key("t", 0)
    page.send("Input.dispatchKeyEvent", type="keyDown", key=key, code=code, text=text, autoRepeat=True,
              windowsVirtualKeyCode=virtual, nativeVirtualKeyCode=virtual)
    editor.command_arrived(ord("t"), 0, True)
    page.wait_idle()
    page.evaluate("window.dispatchEvent(new Event('blur'))")
    editor.command_arrived(ord("t"), 0, False)
    page.wait_idle()
    got = taken(page, "command")
    run.check(got == [(ord("t"), 0, True)] * 2 + [(ord("t"), 0, False)],
              "a held key repeats as presses and is released when the page loses the keyboard", str(got))
    editor.screen_is_expected("after the command keys the screen equals the core's")
    # While a prompt waits, keys go to the prompt only.
    editor.click(RED_BOX)
    taken(page, "command")
    editor.type(["h", "Enter"])
    editor.move(RESTING)
    run.check(taken(page, "command") == [], "keys typed at a prompt are no command keys")
    editor.screen_is_expected("keys typed at a prompt reach the prompt")


# Pointer presses: (button, modifiers) and the state the editor gets.
POINTER_CASES = [
    ("left", 0), ("right", 0), ("left", SHIFT), ("left", CTRL), ("right", SHIFT | CTRL),
]


def test_pointer_buttons(run):
    page, editor = run.fresh()
    page.evaluate(RECORD_TAKEN)
    page.evaluate("window.menus = []; document.addEventListener('contextmenu',"
                  " e => menus.push(e.defaultPrevented))")
    at = cell(6, 9)
    for button, mods in POINTER_CASES:
        editor.button_click(at, button, mods)
        right = 1 if button == "right" else 0
        got = taken(page, "pointer")
        pressed = (at[0], at[1], 1 - right, right, mods)
        run.check(pressed in got and got[-1] == (at[0], at[1], 0, 0, mods),
                  "a %s press with modifiers %d reaches the editor, then its release" % (button, mods), str(got))
    menus = page.evaluate("menus")
    run.check(menus and all(menus), "the context menu does not open over the canvas", str(menus))
    editor.screen_is_expected("after presses of both buttons with modifiers the screen equals the core's")


def test_clipboard_events(run):
    page, editor = run.fresh()
    grant_clipboard(run, page)
    page.evaluate(RECORD_TAKEN)
    # A paste while the canvas has the focus: its text for the editor, then Ctrl+V.
    page.evaluate("navigator.clipboard.writeText('not a block')")
    editor.clipboard_holds("not a block")
    editor.clipboard_key("v")
    run.check(taken(page, "command") == [(ord("v"), CTRL, True)], "a paste reaches the editor as Ctrl+V")
    run.check(page.evaluate("Module.input.readClipboard()") == "not a block",
              "the pasted text is the clipboard the editor reads")
    for letter in "cx":
        editor.clipboard_key(letter)
        run.check(taken(page, "command") == [(ord(letter), CTRL, True)],
                  "a %s reaches the editor as Ctrl+%s" % ({"c": "copy", "x": "cut"}[letter], letter.upper()))
    editor.screen_is_expected("after the clipboard's keys the screen equals the core's")
    # Text selected in the page and the focus off the canvas: the browser's copy.
    page.evaluate("(() => { document.getElementById('screen').blur(); const r = document.createRange();"
                  " r.selectNodeContents(document.querySelector('aside h2')); const s = getSelection();"
                  " s.removeAllRanges(); s.addRange(r); return true; })()")
    page.key("c", "KeyC", None, 67, devtools_modifiers(CTRL))
    page.wait_idle()
    run.check(taken(page, "command") == [], "with page text selected, Ctrl+C is not the editor's")
    run.check(page.evaluate("navigator.clipboard.readText()") == "Block and board files",
              "with page text selected, Ctrl+C copies that text",
              page.evaluate("navigator.clipboard.readText()"))


def grant_clipboard(run, page):
    """Lets the tests read and write the browser's clipboard."""
    run.browser.send("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"],
                     origin=run.url.rstrip("/"))


def title(page):
    return page.evaluate("document.title")


def test_undo_and_title(run):
    page, editor = run.fresh()
    editor.screen_is_expected("start-up")
    run.check(title(page) == editor.expected_desktop()[0] == "Tamsel", "the title at start is Tamsel", title(page))
    run.check(not reload(page, editor), "without changes a reload asks nothing")
    editor.click(swatch(12))
    editor.move(cell(2, 3))
    editor.press(cell(2, 3))
    for c in range(3, 8):
        editor.move(cell(c, 3), held=True)
    editor.release(cell(7, 3))
    editor.click(cell(9, 9))
    editor.screen_is_expected("a stroke and a click")
    run.check(title(page) == editor.expected_desktop()[0] == "*Tamsel", "unsaved changes mark the title",
              title(page))
    # The first step took the history's memory: the page runs on.
    run.check(page.evaluate("HEAPU8.length") > 16 << 20, "the history's memory was given",
              str(page.evaluate("HEAPU8.length")))
    for name, mods, label in [("z", CTRL, "Ctrl+Z undoes the click"), ("z", CTRL, "Ctrl+Z undoes the stroke"),
                              ("y", CTRL, "Ctrl+Y redoes the stroke"), ("z", CTRL | SHIFT, "Ctrl+Shift+Z redoes the click")]:
        editor.command(name, mods)
        editor.screen_is_expected(label)
    editor.command("z", CTRL)
    editor.command("z", CTRL)
    editor.screen_is_expected("undone back to the start")
    run.check(title(page) == editor.expected_desktop()[0] == "Tamsel", "undone back to the start: no mark",
              title(page))
    run.check(not reload(page, editor), "undone back to the start, a reload asks nothing")
    editor.click(swatch(13))
    editor.click(cell(4, 4))
    editor.file_command(SAVE_FILE, "marked")
    run.check(title(page) == editor.expected_desktop()[0] == "Tamsel - MARKED.BLK", "after SAVE: the name, no mark",
              title(page))
    editor.click(cell(5, 5))
    run.check(title(page) == editor.expected_desktop()[0] == "*Tamsel - MARKED.BLK",
              "a change after SAVE marks the title again", "%s; the core: %s" % (title(page), editor.expected_desktop()[0]))
    editor.screen_is_expected("a change after SAVE")


RECOVERY = "/tamsel/.local/state/tamsel/recovery"


def copies(page, folder=RECOVERY):
    """The recovery copies stored in the page's folder: id -> block file
    bytes (declined/ not counted unless asked)."""
    files = stored_under(page, folder)
    return {path[len(folder) + 1:-4]: data for path, data in files.items()
            if path.endswith(".BLK") and "/" not in path[len(folder) + 1:]}


def wait_for_copy(page, what):
    page.wait_for("""new Promise((resolve) => {
        const open = indexedDB.open('/tamsel');
        open.onsuccess = () => {
            const db = open.result;
            const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
            keys.onsuccess = () => { db.close();
                resolve(keys.result.some(k => k.startsWith(%r) && k.endsWith('.BLK')
                                               && !k.slice(%d).includes('/'))); };
        };
    })""" % (RECOVERY + "/", len(RECOVERY) + 1), what=what)


def start_core_with_copies(page, editor):
    """The core's session from here on starts as the page did: with the
    page's recovery copies in its state folder, made for the core's folder."""
    state = os.path.join(editor.work, "page-state")
    shutil.rmtree(state, ignore_errors=True)
    target = os.path.join(state, "tamsel", "recovery")
    os.makedirs(os.path.join(target, "declined"))
    for path, data in stored_under(page, RECOVERY).items():
        name = path[len(RECOVERY) + 1:]
        if "/" in name:
            continue
        if name.endswith(".info"):
            data = data.replace(b"\nfolder=/tamsel\n", b"\nfolder=" + editor.folder.encode() + b"\n")
        with open(os.path.join(target, name), "wb") as f:
            f.write(data)
    editor.recovery_state = state
    editor.events.append("r")


def save_events(name):
    """The session of SAVE FILE with `name` and the pointer at rest (as
    Editor.file_command gives it), for the core only."""
    events = ["p %d %d 0" % SAVE_FILE, "p %d %d 1" % SAVE_FILE, "p %d %d 0" % SAVE_FILE]
    events += ["k %d" % ord(c) for c in name] + ["k 13", "p %d %d 0" % RESTING]
    return events


def test_recovery(run):
    page, editor = run.fresh({"FOREST.BLK": block_file()})
    editor.file_command(LOAD_FILE, "forest")
    editor.click(swatch(4))
    for c in range(10, 20):
        editor.click(cell(c, 12))
    editor.command("h")
    last_change = time.monotonic()
    editor.screen_is_expected("unsaved work before the reload")
    # The blocks as the work stands, saved by the core for comparison.
    work = editor.events + save_events("WORK")
    subprocess.run([editor.tool, os.path.join(run.work, "work.rgb")], input="\n".join(work) + "\n", text=True,
                   cwd=editor.folder, check=True, env=dict(os.environ, XDG_STATE_HOME=editor.state_folder()))
    wait_for_copy(page, "the recovery copy in IndexedDB")
    page.wait_for("(() => { const f = Module.folder; return f.list().length === 1; })()")
    run.check(listed_files(page) == ["FOREST.BLK"], "the page's list does not show the recovery copy",
              str(listed_files(page)))
    # The copy catches up with the last change by itself (the editor's
    # timed wake: no input came after it), within 2 s.
    while list(copies(page).values()) != [editor.core_file("WORK.BLK")] and time.monotonic() < last_change + 5:
        time.sleep(0.05)
    caught_up = time.monotonic() - last_change
    run.check(list(copies(page).values()) == [editor.core_file("WORK.BLK")] and caught_up < 2,
              "the stored recovery copy holds the last change within 2 s", "%d copies, %.2f s" % (len(copies(page)), caught_up))

    # Another tab does not offer the copy of an editor that still runs.
    other, other_editor = run.page()
    other_editor.screen_is_expected("a second tab while the first runs: no offer")
    run.browser.send("Target.closeTarget", targetId=other.target)
    run.pages.remove(other)

    run.check(reload(page, editor), "with unsaved work a reload asks \"leave this page?\"")
    start_core_with_copies(page, editor)
    editor.screen_is_expected("after the reload: Recover? (Y/N) as the core asks it")
    editor.type(["y"])
    editor.move(RESTING)
    editor.screen_is_expected("Y brings the work back")
    run.check(title(page) == "*Tamsel - FOREST.BLK", "the work taken back is unsaved", title(page))
    editor.file_command(SAVE_FILE, "back")
    run.check(in_storage(page, "BACK.BLK") == editor.core_file("WORK.BLK"),
              "the work taken back is the work before the reload, byte for byte")
    page.wait_for("(() => Module.folder.list().length === 2)()")
    deadline = time.monotonic() + 5
    while copies(page) and time.monotonic() < deadline:
        time.sleep(0.1)
    run.check(not copies(page), "after SAVE no recovery copy is stored", str(list(copies(page))))
    run.check(not reload(page, editor), "after SAVE a reload asks nothing")
    editor.screen_is_expected("after SAVE and a reload: no offer")


def test_recovery_declined_and_quit(run):
    page, editor = run.fresh()
    editor.click(swatch(9))
    editor.click(cell(1, 1))
    wait_for_copy(page, "the recovery copy in IndexedDB")
    first = copies(page)
    reload(page, editor)
    start_core_with_copies(page, editor)
    editor.type(["n"])
    editor.move(RESTING)
    editor.screen_is_expected("N: the editor goes on as started")
    deadline = time.monotonic() + 5
    while copies(page) and time.monotonic() < deadline:
        time.sleep(0.1)
    declined = copies(page, RECOVERY + "/declined")
    run.check(not copies(page) and list(declined.values()) == list(first.values()),
              "N moves the copy to declined/", "%s / %s" % (list(copies(page)), list(declined)))
    # The page lists it, and puts it into the folder for LOAD FILE.
    shown = page.wait_for("!document.getElementById('declined').hidden && [...document.querySelectorAll("
                          "'#declined-files li')].map(li => li.querySelector('.name').textContent)",
                          what="the declined copy listed")
    run.check(shown == ["(no name)"], "the page lists the declined copy", str(shown))
    page.evaluate("document.querySelector('#declined-files button[title^=Put]').click()")
    said = page.wait_for("document.getElementById('message').textContent", what="the page's answer")
    run.check(said == "The copy is now RECOV1.BLK: LOAD FILE RECOV1 opens it." and
              in_storage(page, "RECOV1.BLK") == list(first.values())[0], "the declined copy goes into the folder", said)
    with open(os.path.join(editor.folder, "RECOV1.BLK"), "wb") as f:
        f.write(list(first.values())[0])
    editor.file_command(LOAD_FILE, "recov1")
    editor.screen_is_expected("LOAD FILE of the declined copy")
    # A confirmed Quit with unsaved work moves its copy to declined/; the
    # next start offers none.
    editor.click(swatch(10))
    editor.click(cell(2, 2))
    wait_for_copy(page, "the new recovery copy in IndexedDB")
    quitting = copies(page)
    editor.click(QUIT)
    editor.type(["y"])
    page.wait_for("Module.device.ended")
    deadline = time.monotonic() + 5
    while copies(page) and time.monotonic() < deadline:
        time.sleep(0.1)
    run.check(not copies(page), "after a confirmed Quit no recovery copy is stored", str(list(copies(page))))
    declined = copies(page, RECOVERY + "/declined")
    run.check(list(quitting.values())[0] in declined.values(), "the Quit's copy is kept in declined/",
              str(list(declined)))
    run.check(not reload(page, editor), "after Quit a reload asks nothing")
    editor.screen_is_expected("after Quit the next start offers nothing")


def test_editing_tools(run):
    page, editor = run.fresh({"FOREST.BLK": block_file()})
    editor.file_command(LOAD_FILE, "forest")
    # The right button takes a cell's colour (the trunk's), which then paints.
    editor.button_click(cell(14, 20), "right")
    editor.screen_is_expected("the right button on a cell takes its colour")
    editor.click(cell(2, 2))
    editor.button_click(cell(20, 3), "right", SHIFT)
    editor.screen_is_expected("the right button with modifiers takes the colour as well")
    # Fill through sides (the sky around the tree), replace in the whole block.
    editor.click(swatch(14))
    editor.button_click(cell(0, 0), "left", SHIFT)
    editor.screen_is_expected("Shift + left press fills")
    editor.click(swatch(5))
    editor.button_click(cell(14, 10), "left", CTRL)
    editor.screen_is_expected("Ctrl + left press replaces the colour")
    editor.command("h")
    editor.screen_is_expected("H flips the block")
    for name, mods in [("v", 0), ("r", 0), ("r", SHIFT), ("r", SHIFT), ("ArrowLeft", 0), ("ArrowDown", 0)]:
        editor.command(name, mods)
    editor.screen_is_expected("V, R, Shift+R twice, the arrows")
    editor.command("Delete")
    editor.screen_is_expected("Delete clears the block")
    editor.command("z", CTRL)
    editor.screen_is_expected("Ctrl+Z brings the block back")
    editor.command("t", down=True, up=False)
    editor.screen_is_expected("T held: the block tiled 3 x 3")
    editor.command("t", down=False, up=True)
    editor.screen_is_expected("T released: the grid again")
    editor.command("F1")
    editor.screen_is_expected("F1: the help screen")
    editor.command("h")
    editor.screen_is_expected("a key after the help screen: the editor as it was")


def test_board(run):
    page, editor = run.fresh({"FOREST.BLK": block_file()})
    editor.file_command(LOAD_FILE, "forest")
    editor.command("b")
    editor.screen_is_expected("B: the board in the grid's place")
    editor.move(place(1, 1))
    editor.press(place(1, 1))
    editor.move(place(4, 1), held=True)
    editor.move(place(4, 3), held=True)
    editor.release(place(4, 3))
    editor.move(RESTING)
    page.wait_idle()
    editor.screen_is_expected("a drag puts the block on each place crossed")
    editor.command("h")
    editor.screen_is_expected("H: every place of the block flipped at once")
    editor.button_click(place(2, 2), "left", SHIFT)
    editor.button_click(place(4, 2), "left", SHIFT)
    editor.screen_is_expected("Shift + left press empties a place")
    editor.command("z", CTRL)
    editor.screen_is_expected("Ctrl+Z: the place back")
    # Another block by its thumbnail, the board still shown; placed below.
    editor.click(thumbnail(3))
    editor.screen_is_expected("a thumbnail picks block 4 and the board stays")
    editor.move(place(6, 6))
    editor.press(place(6, 6))
    editor.move(place(6, 8), held=True)
    editor.release(place(6, 8))
    editor.screen_is_expected("a drag puts block 4 on its places")
    # The right button takes a place's block (the first) as the current one.
    editor.button_click(place(1, 1), "right")
    editor.move(RESTING)
    editor.screen_is_expected("the right button on a place takes its block")
    editor.command("b")
    editor.screen_is_expected("B again: the grid")


# A board's text: places (i, j) -> block 1-8, the rest empty.
def board_text(blocks, line_end="\n"):
    return "".join("".join(str(blocks.get((i, j), ".")) for i in range(10)) + line_end
                   for j in range(10)).encode()


def listed_pairs(page):
    """The list as (name, size text) rows."""
    return page.evaluate("[...document.querySelectorAll('#files li')].filter(li => li.querySelector('.name'))"
                         ".map(li => [li.querySelector('.name').textContent, li.querySelector('.size').textContent])")


def test_board_file_in_folder(run):
    downloads = os.path.join(run.work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    run.browser.send("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, eventsEnabled=True)
    picture = block_file()
    page, editor = run.fresh({"FOREST.BLK": picture, "A.BLK": picture})
    # A name the editor cannot type ("_" for a leading blank, lower case)
    # and one in CR LF lines: each copied in byte for byte under the
    # editor's name, listed right after its block file.
    boards = [("forest.brd", "FOREST.BRD", board_text({(0, 0): 1, (9, 9): 8, (4, 5): 3})),
              ("_lead.Brd", " LEAD.BRD", board_text({(2, 7): 5}, "\r\n"))]
    for source_name, name, text in boards:
        source = os.path.join(run.work, source_name)
        with open(source, "wb") as f:
            f.write(text)
        answer = add_file(page, source)
        run.check(answer == name + " added.", "Add copies %s in as %r" % (source_name, name), answer)
        run.check(in_storage(page, name) == text, "the added %r is in IndexedDB byte for byte" % name)
    want = [[" LEAD.BRD", "%d B" % len(boards[1][2])], ["A.BLK", "14,496 B"], ["FOREST.BLK", "14,496 B"],
            ["FOREST.BRD", "110 B"]]
    run.check(listed_pairs(page) == want, "the boards are listed with their sizes, NAME.BRD after NAME.BLK",
              str(listed_pairs(page)))
    # The board is read by the editor beside its block file as the core
    # reads it (the same file in the core's folder).
    with open(os.path.join(editor.folder, "FOREST.BRD"), "wb") as f:
        f.write(boards[0][2])
    editor.file_command(LOAD_FILE, "forest")
    editor.command("b")
    editor.screen_is_expected("LOAD beside the added FOREST.BRD, then B, equals the core's")
    reload(page, editor)
    page.wait_for("document.querySelectorAll('#files li .name').length === 4", what="the files listed again")
    run.check(listed_pairs(page) == want, "after a reload the boards are still listed", str(listed_pairs(page)))
    for _, name, text in boards:
        saved_as, data = download(page, name, downloads, keep=True)
        os.unlink(os.path.join(downloads, saved_as))
        run.check(data == text and saved_as == name.replace(" ", "_"),
                  "Download of %r after the reload gives its bytes (as %r)" % (name, saved_as))
    file_button(page, "FOREST.BRD", "Delete", later=True)
    question = answer_question(page, True)
    page.wait_for("document.getElementById('message').textContent === 'FOREST.BRD deleted.'",
                  what="the page's answer to Delete")
    run.check("FOREST.BRD" in question and "FOREST.BRD" not in listed_files(page)
              and in_storage(page, "FOREST.BRD") is None and in_storage(page, "FOREST.BLK") == picture,
              "Delete removes FOREST.BRD from the list and IndexedDB, FOREST.BLK kept", question)
    reload(page, editor)
    run.check(listed_files(page) == [" LEAD.BRD", "A.BLK", "FOREST.BLK"], "after another reload FOREST.BRD stays gone",
              str(listed_files(page)))
    refused = [("toolongname.brd", 110), ("a-b.brd", 110), ("forest.brd.txt", 110), ("big.brd", 1024 * 1024 + 1)]
    for source_name, size in refused:
        path = os.path.join(run.work, source_name)
        with open(path, "wb") as f:
            f.write(bytes(size))
        answer = add_file(page, path)
        run.check(page.evaluate("document.getElementById('message').className") == "refused"
                  and source_name in answer and "not added" in answer, "Add refuses %s" % source_name, answer)
    run.check(listed_files(page) == [" LEAD.BRD", "A.BLK", "FOREST.BLK"], "refused boards are not in the folder",
              str(listed_files(page)))


def test_board_saved(run):
    picture = block_file()
    page, editor = run.fresh({"FOREST.BLK": picture})
    editor.file_command(LOAD_FILE, "forest")
    editor.command("b")
    editor.move(place(2, 3))
    editor.press(place(2, 3))
    editor.move(place(5, 3), held=True)
    editor.release(place(5, 3))
    editor.file_command(SAVE_FILE, "forest")
    editor.screen_is_expected("SAVE of the board shows the name as the core does")
    run.check(os.path.exists(os.path.join(editor.folder, "FOREST.BRD")), "the core's SAVE writes FOREST.BRD beside it")
    stored = in_storage(page, "FOREST.BRD")
    run.check(stored == editor.core_file("FOREST.BRD"), "SAVE stores FOREST.BRD in IndexedDB, the core's bytes",
              "IndexedDB has %r" % stored)
    run.check(in_storage(page, "FOREST.BLK") == picture, "the block file stays byte for byte as it was")
    run.check(listed_files(page) == ["FOREST.BLK", "FOREST.BRD"], "the page lists FOREST.BLK and FOREST.BRD",
              str(listed_files(page)))
    reload(page, editor)
    editor.file_command(LOAD_FILE, "forest")
    editor.command("b")
    editor.screen_is_expected("LOAD after a reload, then B: the saved board as the core shows it")


# A block as clipboard text: 30 lines of 30 hex digits.
def block_text(colour_of):
    return "".join("".join("%x" % colour_of(c, r) for c in range(30)) + "\n" for r in range(30))


def test_copy_and_paste(run):
    page, editor = run.fresh({"FOREST.BLK": block_file()})
    grant_clipboard(run, page)
    editor.file_command(LOAD_FILE, "forest")
    editor.click(thumbnail(3))
    editor.clipboard_key("c")
    copied = page.evaluate("navigator.clipboard.readText()")
    core_copy = editor.expected_desktop()[1]
    run.check(copied == core_copy and len(copied) == 30 * 31, "Ctrl+C puts the block's text on the clipboard",
              "%r, the core: %r" % (copied[:40], core_copy[:40]))
    run.check(page.evaluate("Module.device.clipboardWritten") == "event",
              "the text went into the copy event itself", str(page.evaluate("Module.device.clipboardWritten")))
    # Pasted in other editors (other tabs, each a session of its own): the
    # block copied, text that is no block, a block's text from elsewhere (a
    # text editor, CR LF line ends).
    diagonal = block_text(lambda c, r: 12 if c == r else 1).replace("\n", "\r\n")
    for text, label in [(copied, "Ctrl+V in another tab pastes the copied block"),
                        ("no block here", "Ctrl+V of other text changes nothing"),
                        (diagonal[:-2], "Ctrl+V of a block's text from elsewhere pastes it")]:
        other, pasting = run.page()
        other.send("Page.bringToFront")
        other.evaluate("navigator.clipboard.writeText(%r)" % text)
        pasting.click(thumbnail(5))
        pasting.clipboard_holds(text)
        pasting.clipboard_key("v")
        pasting.screen_is_expected(label)
        run.browser.send("Target.closeTarget", targetId=other.target)
        run.pages.remove(other)
    # Cut in the first tab: copied, and the block cleared.
    page.send("Page.bringToFront")
    editor.click(thumbnail(6))
    editor.clipboard_key("x")
    run.check(page.evaluate("navigator.clipboard.readText()") == editor.expected_desktop()[1] != copied,
              "Ctrl+X puts the block's text on the clipboard")
    editor.screen_is_expected("Ctrl+X clears the block")


def test_save_reload_load(run):
    page, editor = run.fresh()
    editor.click(cell(7, 7))
    # Keys without a character reach the prompt as 0 and then their scan
    # code (Up 72, "H"), which the prompt ignores with the 0.
    editor.file_command(SAVE_FILE, ["a", "r", "ArrowLeft", "t", "ArrowUp", "Delete"])
    editor.screen_is_expected("SAVE shows the name as the core does")
    stored = in_storage(page, "ART.BLK")
    run.check(stored == editor.core_file("ART.BLK"), "the saved file is in IndexedDB, the core's bytes",
              "IndexedDB has %s" % (None if stored is None else "%d bytes" % len(stored)))
    run.check(listed_files(page) == ["ART.BLK"], "the page lists ART.BLK alone", str(listed_files(page)))
    # Escape cancels the prompt: no file, the screen as the core shows it.
    editor.click(SAVE_FILE)
    editor.type(["x", "y", "Escape"])
    editor.move(RESTING)
    editor.screen_is_expected("Escape at SAVE: the prompt gone, the FileField as before")
    run.check(listed_files(page) == ["ART.BLK"], "Escape at SAVE stores nothing", str(listed_files(page)))
    asked = reload(page, editor)
    run.check(not asked, "with the work saved, a reload asks nothing")
    editor.screen_is_expected("after the reload the start-up screen again")
    editor.file_command(LOAD_FILE, "art")
    editor.screen_is_expected("LOAD after the reload brings the work back")
    # Saving over the file: the new bytes reach IndexedDB too.
    editor.click(cell(20, 25))
    editor.file_command(SAVE_FILE, "art")
    editor.screen_is_expected("SAVE over the file shows its name as the core does")
    run.check(in_storage(page, "ART.BLK") == editor.core_file("ART.BLK"),
              "the file saved over is in IndexedDB, the core's bytes")


def test_two_tabs(run):
    a, alpha = run.fresh()
    b, beta = run.page()
    alpha.click(cell(3, 3))
    alpha.file_command(SAVE_FILE, "alpha")
    alpha.screen_is_expected("tab 1 saves ALPHA")
    beta.file_command(SAVE_FILE, "beta")
    beta.screen_is_expected("tab 2 saves BETA")
    for name, editor in (("ALPHA.BLK", alpha), ("BETA.BLK", beta)):
        run.check(in_storage(a, name) == editor.core_file(name), "%s stays stored after the other tab saved" % name)
    c, _ = run.page()
    run.check({"ALPHA.BLK", "BETA.BLK"} <= set(listed_files(c)), "a new tab lists both", str(listed_files(c)))
    b.wait_for("[...document.querySelectorAll('#files .name')].some(e => e.textContent === 'ALPHA.BLK')",
               what="tab 2 to list ALPHA.BLK")
    beta.file_command(LOAD_FILE, "alpha")
    beta.screen_is_expected("tab 2 loads the ALPHA that tab 1 saved")
    # A removal in one tab is not undone by another tab's save.
    file_button(c, "BETA.BLK", "Delete", later=True)
    answer_question(c, True)
    a.wait_for("![...document.querySelectorAll('#files .name')].some(e => e.textContent === 'BETA.BLK')",
               what="tab 1 to drop BETA.BLK")
    alpha.file_command(SAVE_FILE, "gamma")
    alpha.screen_is_expected("tab 1 saves GAMMA")
    run.check(in_storage(a, "BETA.BLK") is None and in_storage(a, "ALPHA.BLK") is not None
              and in_storage(a, "GAMMA.BLK") == alpha.core_file("GAMMA.BLK"),
              "after the removal in tab 3 and a save in tab 1: ALPHA and GAMMA stored, BETA not")


def test_add_and_download(run):
    downloads = os.path.join(run.work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    run.browser.send("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, eventsEnabled=True)
    page, editor = run.fresh()
    picture = block_file()
    source = os.path.join(run.work, "forest.blk")
    with open(source, "wb") as f:
        f.write(picture)
    answer = add_file(page, source)
    run.check(answer == "FOREST.BLK added.", "Add copies forest.blk in as FOREST.BLK", answer)
    run.check(in_storage(page, "FOREST.BLK") == picture, "the added file is in IndexedDB byte for byte")
    shutil.copy(source, os.path.join(editor.folder, "FOREST.BLK"))
    editor.file_command(LOAD_FILE, "forest")
    editor.screen_is_expected("LOAD of the added file equals the core's")
    editor.file_command(SAVE_FILE, "copy")
    page.wait_for("[...document.querySelectorAll('#files .name')].some(e => e.textContent === 'COPY.BLK')")
    run.check(download(page, "FOREST.BLK", downloads) == picture, "Download gives the added file byte for byte")
    run.check(download(page, "COPY.BLK", downloads) == picture,
              "Download of the editor's save of it gives the same bytes")
    take_screenshot(page, editor, run.screenshot, run.work)

    before = listed_files(page)
    refused = [("toolongname.blk", 100), ("notes.txt", 100), ("a-b.blk", 100), ("big.blk", 1024 * 1024 + 1)]
    for name, size in refused:
        path = os.path.join(run.work, name)
        with open(path, "wb") as f:
            f.write(bytes(size))
        answer = add_file(page, path)
        refused_class = page.evaluate("document.getElementById('message').className")
        run.check(refused_class == "refused" and name in answer and "not added" in answer,
                  "Add refuses %s" % name, answer)
    run.check(listed_files(page) == before, "refused files are not in the folder", str(listed_files(page)))


def test_names_and_delete(run):
    downloads = os.path.join(run.work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    run.browser.send("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, eventsEnabled=True)
    picture = block_file()
    page, editor = run.fresh({" LEAD.BLK": picture, "ABCDEFGH.BLK": picture, "A B C D.BLK": picture})
    page.wait_for("document.querySelectorAll('#files li').length === 3", what="the three files listed")
    one_line = page.evaluate("[...document.querySelectorAll('#files .size')].every(e => e.getClientRects().length"
                             " === 1 && e.getBoundingClientRect().height < 1.6 * parseFloat(getComputedStyle(e)"
                             ".lineHeight || 16))")
    run.check(one_line, "each file's size stays on one line")
    # Each name, downloaded, deleted (after its question) and added back.
    for name in (" LEAD.BLK", "A B C D.BLK"):
        saved_as, data = download(page, name, downloads, keep=True)
        file_button(page, name, "Delete", later=True)
        question = answer_question(page, False)
        run.check(name in question and name in listed_files(page), "Delete asks first; No keeps %r" % name, question)
        file_button(page, name, "Delete", later=True)
        answer_question(page, True)
        page.wait_for("document.getElementById('message').textContent === %r" % (name + " deleted."),
                      what="the page's answer to Delete")
        run.check(name not in listed_files(page) and in_storage(page, name) is None,
                  "Delete with Yes removes %r from the list and from IndexedDB" % name)
        answer = add_file(page, os.path.join(downloads, saved_as))
        os.unlink(os.path.join(downloads, saved_as))
        run.check(answer == name + " added." and in_storage(page, name) == data == picture,
                  "%r survives Download (as %r) and Add" % (name, saved_as), answer)
    editor.file_command(LOAD_FILE, [" ", "l", "e", "a", "d"])
    editor.screen_is_expected("LOAD of \" LEAD\" after Download and Add equals the core's")


def drop_on_canvas(page, files):
    """Files dropped on the canvas as the browser hands them over: a
    DataTransfer built in the page, with dragover and drop on the canvas.
    `files`: (name, bytes) pairs."""
    made = ", ".join("new File([Uint8Array.from(atob(%r), c => c.charCodeAt(0))], %r)"
                     % (base64.b64encode(data).decode(), name) for name, data in files)
    page.evaluate("document.getElementById('message').textContent = ''")
    page.evaluate("""(() => {
        const transfer = new DataTransfer();
        for (const file of [%s]) transfer.items.add(file);
        const canvas = document.getElementById('screen');
        const over = new DragEvent('dragover', {dataTransfer: transfer, bubbles: true, cancelable: true});
        canvas.dispatchEvent(over);
        canvas.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
        return over.defaultPrevented;
    })()""" % made)


def test_drop(run):
    """Files dropped on the canvas: a block file of a name the editor cannot
    type is stored in the folder as FORESTOL.BLK (as Add stores a file) and
    loaded; one of a name it can type under that name; a PNG sheet, a PNG of
    one block (decoded by the browser) and a palette file taken; a file of
    another kind and two files are said in the PromptArea. Each screen as the
    core's after the same drop."""
    page, editor = run.fresh()
    picture = block_file()
    drop_on_canvas(page, [("forest-old.blk", picture)])
    said = page.wait_for("document.getElementById('message').textContent", what="the page's word on the drop")
    run.check("added as FORESTOL.BLK" in said, "the page names the copy", said)
    page.wait_for("Module.folder.exists('FORESTOL.BLK')", what="the copy in the folder")
    run.check(in_storage(page, "FORESTOL.BLK") == picture, "the dropped file is stored byte for byte")
    with open(os.path.join(editor.folder, "FORESTOL.BLK"), "wb") as f:
        f.write(picture)
    editor.dropped(1, "FORESTOL.BLK")
    editor.screen_is_expected("a dropped block file is loaded as the core loads it")
    run.check(title(page) == "Tamsel - FORESTOL.BLK", "the title names the copy", title(page))

    # A sheet of the eight blocks in the reverse order (into all eight), a
    # picture of block 4 (into the current block, 6) and a GIMP palette of
    # the palette reversed, each made by the converter and dropped; the core
    # takes the same files.
    converter = os.path.join(os.path.dirname(run.tool), "tamsel-blk")
    reversed_blocks = b"".join(picture[1800 * b:1800 * (b + 1)] for b in reversed(range(8))) + picture[14400:]
    reversed_palette = picture[:14400] + b"".join(picture[14400 + 6 * i:14406 + 6 * i] for i in reversed(range(16)))
    for name, data in (("reversed.blk", reversed_blocks), ("palette.blk", reversed_palette)):
        with open(os.path.join(run.work, name), "wb") as f:
            f.write(data)
    made = [("sheet.png", ["export", os.path.join(run.work, "reversed.blk"), "--layout", "grid", "--scale", "2", "-o"]),
            ("one.png", ["export", os.path.join(run.work, "trees.blk"), "--block", "4", "-o"]),
            ("trees.gpl", ["palette", os.path.join(run.work, "palette.blk"), "--format", "gpl"])]
    with open(os.path.join(run.work, "trees.blk"), "wb") as f:
        f.write(picture)
    for name, args in made:
        out = os.path.join(editor.folder, name)
        if args[0] == "palette":
            with open(out, "wb") as f:
                subprocess.run([converter] + args, stdout=f, check=True)
        else:
            subprocess.run([converter] + args + [out], check=True)
        with open(out, "rb") as f:
            data = f.read()
        editor.click(thumbnail(5))
        drop_on_canvas(page, [(name, data)])
        if name.endswith(".png"):
            page.wait_for("FS.analyzePath('/dropped/%s.rgba').exists" % name, what="the browser's pixels of " + name)
        editor.dropped(1, name)
        editor.screen_is_expected("a dropped %s is taken as the core takes it" % name)

    other = reversed_blocks[:14400] + reversed_palette[14400:]
    drop_on_canvas(page, [("cave.blk", other)])
    page.wait_for("Module.folder.exists('CAVE.BLK')", what="CAVE.BLK in the folder")
    with open(os.path.join(editor.folder, "CAVE.BLK"), "wb") as f:
        f.write(other)
    editor.dropped(1, "CAVE.BLK")
    editor.screen_is_expected("a block file of a name the editor can type")

    with open(os.path.join(editor.folder, "notes.doc"), "wb") as f:
        f.write(b"some words\n")
    drop_on_canvas(page, [("notes.doc", b"some words\n")])
    editor.dropped(1, "notes.doc")
    editor.screen_is_expected("a file of another kind is said")
    drop_on_canvas(page, [("A.BLK", picture), ("B.BLK", picture)])
    editor.dropped(2, "-")
    editor.screen_is_expected("two files are said")
    run.check(not page.evaluate("Module.folder.exists('A.BLK') || Module.folder.exists('B.BLK')"),
              "two files dropped are not stored")


def test_manifest_and_launch(run):
    """The installed page opens block files from the system: the manifest's
    file_handlers names .blk, and a file the system hands over through
    launchQueue is stored and loaded as a dropped one (launchQueue stood in
    for before the page's script runs: headless Chromium launches no
    installed app)."""
    manifest = json.load(open(os.path.join(run.site, "manifest.webmanifest")))
    handlers = manifest.get("file_handlers", [])
    run.check(any(".blk" in [e.lower() for e in h.get("accept", {}).get("application/x-korrin-blocks", [])]
                  and h.get("action") for h in handlers),
              "the manifest's file_handlers open .blk as application/x-korrin-blocks", str(handlers))
    picture = block_file()
    stand_in = ("Object.defineProperty(window, 'launchQueue', {configurable: true, value:"
                " {setConsumer: (consumer) => { window.launchConsumer = consumer; }}});")
    page, editor = run.fresh(before_load=stand_in)
    run.check(page.evaluate("typeof window.launchConsumer === 'function'"), "the page takes files from launchQueue")
    page.evaluate("""window.launchConsumer({files: [{getFile: async () =>
        new File([Uint8Array.from(atob(%r), c => c.charCodeAt(0))], 'Forest-Tiles.blk')}]})"""
                  % base64.b64encode(picture).decode())
    page.wait_for("Module.folder.exists('FORESTTI.BLK')", what="the launched file in the folder")
    run.check(in_storage(page, "FORESTTI.BLK") == picture, "the launched file is stored byte for byte")
    with open(os.path.join(editor.folder, "FORESTTI.BLK"), "wb") as f:
        f.write(picture)
    editor.dropped(1, "FORESTTI.BLK")
    editor.screen_is_expected("a launched block file is loaded")


def test_tab_completion(run):
    """Tab in LOAD FILE's prompt completes from the page's folder: FO, Tab,
    Tab gives the second name that begins with FO, which is loaded; the
    screen as the core's after the same keys in a folder of the same files."""
    picture = block_file()
    page, editor = run.fresh({"FOG.BLK": bytes(14496), "FOREST.BLK": picture, "CAVE.BLK": bytes(14496)})
    page.wait_for("document.querySelectorAll('#files li').length === 3", what="the three files listed")
    editor.click(LOAD_FILE)
    editor.type(["F", "O", "Tab", "Tab"])
    editor.screen_is_expected("Tab, Tab shows the second name beginning with FO")
    editor.type(["Enter"])
    editor.move(RESTING)
    editor.screen_is_expected("the completed name is loaded")
    run.check(title(page) == "Tamsel - FOREST.BLK", "the title names the completed file", title(page))


def test_drag_leaving_canvas(run):
    page, editor = run.fresh()
    editor.click(swatch(14))
    editor.move(cell(12, 2))
    editor.press(cell(12, 2))
    editor.move(cell(12, 1), held=True)
    editor.move(cell(12, 0), held=True)
    box = editor.box
    above = box["top"] - 40
    # Out over the top edge and along it, then over the page beside the canvas.
    editor.move_outside(box["left"] + 145, above, True)
    editor.move_outside(box["left"] + 165, above, True)
    editor.move_outside(box["left"] - 30, box["top"] + 15, True)
    # Back in with the button still held: painting goes on.
    editor.move(cell(16, 1), held=True)
    editor.move(cell(17, 1), held=True)
    editor.move_outside(box["left"] + 175, above, True)
    editor.release_outside(box["left"] + 175, above)
    editor.move(cell(20, 20))
    editor.move(cell(21, 20))
    editor.screen_is_expected("a drag that leaves the canvas and comes back equals the core's")
    width, height, rgb = page.canvas_rgb()

    def colour(at):
        i = (at[1] * width + at[0]) * 3
        return tuple(rgb[i:i + 3])
    painted = colour(cell(12, 2))
    run.check(colour(cell(12, 0)) == painted and colour(cell(17, 1)) == painted,
              "painted inside on both sides of the excursion")
    run.check(colour(cell(14, 0)) != painted and colour(cell(0, 1)) != painted,
              "nothing painted at the edge while outside")
    run.check(colour(cell(21, 20)) != painted, "the release outside the canvas was seen")


def test_quit(run):
    page, editor = run.fresh({"FOREST.BLK": block_file()})
    editor.file_command(SAVE_FILE, "kept")
    editor.click(QUIT)
    editor.type(["y"])
    page.wait_for("Module.device.ended")
    editor.screen_is_expected("Quit shows the farewell screen as the core draws it")
    run.check(page.evaluate("!document.getElementById('ended').hidden"), "the page offers to start again")
    asked = reload(page, editor)
    run.check(not asked, "after Quit, leaving the page asks nothing")
    # Start again through the page's button: a new editor, the files kept.
    editor.click(QUIT)
    editor.type(["Y"])
    page.wait_for("Module.device.ended")
    page.browser.drop_events("Page.loadEventFired")
    page.evaluate("document.getElementById('restart').click()")
    page.wait_event("Page.loadEventFired")
    editor.started()
    editor.screen_is_expected("Start the editor again gives the start-up screen")
    run.check({"FOREST.BLK", "KEPT.BLK"} <= set(listed_files(page)), "the saved files are kept across starts",
              str(listed_files(page)))


def test_page_from_disk(run):
    """tamsel.html, opened as a file: the editor and its storage."""
    run.close_pages()
    run.empty_core_folder()
    page, editor = run.page("file://" + os.path.join(run.site, "tamsel.html"))
    editor.screen_is_expected("tamsel.html from disk: the start-up screen")
    editor.click(cell(5, 5))
    editor.file_command(SAVE_FILE, "disk")
    editor.screen_is_expected("tamsel.html from disk: SAVE")
    reload(page, editor)
    editor.file_command(LOAD_FILE, "disk")
    editor.screen_is_expected("tamsel.html from disk: a save is there after a reload")
    run.check(in_storage(page, "DISK.BLK") == editor.core_file("DISK.BLK"), "tamsel.html from disk keeps DISK.BLK")


def test_offline(run):
    """After one visit over HTTP the page opens with the server gone, and
    the browser can install it as an app."""
    run.close_pages()
    run.empty_core_folder()
    server = Server(run.site)
    try:
        page, editor = run.page(server.url)
        page.wait_for("navigator.serviceWorker && navigator.serviceWorker.controller !== null"
                      " && caches.open('tamsel').then(c => c.keys()).then(k => k.length >= 5)",
                      what="the service worker to keep the page")
        errors = page.send("Page.getInstallabilityErrors").get("installabilityErrors", [])
        run.check(not errors, "the page can be installed as an app", str(errors))
    finally:
        server.close()
    reload(page, editor)
    editor.screen_is_expected("with the server gone the page opens again")
    editor.file_command(SAVE_FILE, "away")
    editor.screen_is_expected("offline: SAVE")
    run.check(in_storage(page, "AWAY.BLK") == editor.core_file("AWAY.BLK"), "offline, a save is stored")


# What the page says when it cannot run: (what is missing, how the page is
# opened, what the page says). The site is the built one, or a copy without
# one of its files.
NOT_RUNNING = [
    ("WebAssembly", "served", "delete window.WebAssembly;",
     "Tamsel cannot run in this browser: it needs WebAssembly"),
    ("canvas", "served", "HTMLCanvasElement.prototype.getContext = function () { return null; };",
     "Tamsel cannot run in this browser: it draws on a canvas"),
    ("the editor's display", "served",
     "const getContext = HTMLCanvasElement.prototype.getContext;"
     " HTMLCanvasElement.prototype.getContext = function () {"
     " return this.id === 'screen' ? null : getContext.apply(this, arguments); };", "VGA required to run Tamsel"),
    ("a server (index.html from disk)", "disk", "",
     "open it through a web server: make serve, or open tamsel.html"),
    ("tamsel.wasm on the server", "without tamsel.wasm", "", "tamsel.wasm could not be loaded from the server"),
    ("tamsel.js on the server", "without tamsel.js", "", "tamsel.js is missing from the server"),
]


def test_not_running(run):
    run.close_pages()
    for missing, opened, script, said in NOT_RUNNING:
        server = None
        if opened == "served":
            url = run.url
        elif opened == "disk":
            url = "file://" + os.path.join(run.site, "index.html")
        else:
            copy = os.path.join(run.work, opened.replace(" ", "-"))
            shutil.copytree(run.site, copy, dirs_exist_ok=True)
            os.unlink(os.path.join(copy, opened.split()[-1]))
            server = Server(copy)
            url = server.url
        try:
            page = run.browser.new_page()
            page.send("Page.addScriptToEvaluateOnNewDocument", source=script)
            page.navigate(url)
            text = page.wait_for("(() => { const p = document.getElementById('problem');"
                                 " return !p.hidden && p.textContent; })()", timeout=15, what="the page's message")
            run.check(said in text, "without %s the page says so" % missing, text)
            run.browser.send("Target.closeTarget", targetId=page.target)
        except Exception as error:  # one case's failure does not hide the next
            run.check(False, "without %s the page says so" % missing, "%s: %s" % (type(error).__name__, error))
        finally:
            if server:
                server.close()


class FullDisk:
    """A browser whose profile (IndexedDB with it) is on a file system of its
    own that fill() makes really full and restore() frees again: a small
    tmpfs, which needs root. Elsewhere the page's IndexedDB writes are
    failed from the test instead, as a full disk fails them
    (QuotaExceededError), until restore()."""

    SIZE = 256 * 1024 * 1024  # the profile at start takes about 1 MB of it

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tamsel-full-disk.")
        self.mounted = os.geteuid() == 0 and subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=%d" % self.SIZE, "none", self.folder],
            stderr=subprocess.DEVNULL).returncode == 0
        try:
            self.browser = Browser(profile=os.path.join(self.folder, "profile"))
        except Exception:
            self.browser = None
            self.close()
            raise
        self.filler = os.path.join(self.folder, "filler")
        self.page = None

    def fill(self, page):
        self.page = page
        if not self.mounted:
            page.evaluate("""(() => {
                const put = IDBObjectStore.prototype.put;
                window.fullDiskPut = put;
                IDBObjectStore.prototype.put = function () {
                    throw new DOMException('the disk is full (from the test)', 'QuotaExceededError');
                };
            })()""")
            return
        with open(self.filler, "wb", buffering=0) as f:
            for chunk in (1 << 20, 4096, 1):  # to the last byte
                try:
                    while f.write(b"\0" * chunk):
                        pass
                except OSError:
                    pass

    def restore(self):
        if self.mounted:
            os.unlink(self.filler)
        else:
            self.page.evaluate("IDBObjectStore.prototype.put = window.fullDiskPut")

    def close(self):
        if self.browser:
            self.browser.close()
        if self.mounted:
            subprocess.run(["umount", self.folder])
        shutil.rmtree(self.folder, ignore_errors=True)


def unstored_notice(page):
    """The page's notice that its files cannot be stored: its text and box
    when shown, else None."""
    return page.evaluate("(() => { const e = document.getElementById('unstored'); if (e.hidden) return null;"
                         " const r = e.getBoundingClientRect();"
                         " return {text: e.textContent, left: r.left, top: r.top, right: r.right,"
                         " bottom: r.bottom}; })()")


def test_full_disk(run):
    disk = FullDisk()
    kept_browser = run.browser
    run.browser = disk.browser
    try:
        full_disk_steps(run, disk)
    finally:
        run.close_pages()
        run.browser = kept_browser
        disk.close()


def full_disk_steps(run, disk):
    page, editor = run.fresh()
    editor.click(swatch(4))
    editor.click(cell(3, 3))
    wait_for_copy(page, "the recovery copy in IndexedDB")

    disk.fill(page)
    started = time.monotonic()
    editor.click(cell(4, 3))
    editor.click(cell(5, 3))
    notice = page.wait_for("(() => { const e = document.getElementById('unstored');"
                           " return !e.hidden && e.textContent; })()", what="the notice beside the screen")
    told_after = time.monotonic() - started
    run.check("recovery copy" in notice and "full" in notice, "the page says the recovery copy is not kept", notice)
    box, shown = unstored_notice(page), editor.box
    run.check(box is not None and (box["right"] <= shown["left"] or box["left"] >= shown["left"] + shown["width"] or
                                   box["bottom"] <= shown["top"] or box["top"] >= shown["top"] + shown["height"]),
              "the notice is beside the editor's screen, not over it", "%s / %s" % (box, shown))

    # SAVE fails as an unopenable file does: the core is shown a folder of
    # that name, which it cannot open either.
    os.mkdir(os.path.join(editor.folder, "FULL.BLK"))
    editor.file_command(SAVE_FILE, "full")
    editor.screen_is_expected("a SAVE onto the full disk: FULL.BLK - Not Avaliable")
    run.check(title(page) == "*Tamsel", "after the failed SAVE the work is still unsaved", title(page))
    run.check(not page.evaluate("Module.folder.exists('FULL.BLK')") and "FULL.BLK" not in listed_files(page),
              "the failed SAVE leaves no FULL.BLK in the page's folder, nor in its list")
    time.sleep(2.5)  # retries come and fail meanwhile; the copy in memory catches up
    run.check(unstored_notice(page) is not None, "the notice stays while the disk is full")

    # The work as it stands, from the notice's Download (to a folder off
    # the full disk).
    work = editor.events + save_events("WORK")
    subprocess.run([editor.tool, os.path.join(run.work, "work.rgb")], input="\n".join(work) + "\n", text=True,
                   cwd=editor.folder, check=True, env=dict(os.environ, XDG_STATE_HOME=editor.state_folder()))
    downloads = os.path.join(run.work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    run.browser.send("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, eventsEnabled=True)
    run.browser.drop_events("Browser.downloadWillBegin")
    run.browser.drop_events("Browser.downloadProgress")
    page.evaluate("document.getElementById('download-work').click()")
    saved_as = run.browser.wait_event("Browser.downloadWillBegin")["suggestedFilename"]
    run.browser.wait_event("Browser.downloadProgress", match=lambda p: p["state"] in ("completed", "canceled"))
    with open(os.path.join(downloads, saved_as), "rb") as f:
        run.check(f.read() == editor.core_file("WORK.BLK"), "the notice's Download gives the unsaved work, byte for byte")

    disk.restore()
    restored = time.monotonic()
    page.wait_for("document.getElementById('unstored').hidden", what="the notice to go once a store succeeds")
    gone_after = time.monotonic() - restored
    run.check(list(copies(page).values()) == [editor.core_file("WORK.BLK")],
              "once there is room again the stored copy holds the work, with no key pressed",
              "%d copies" % len(copies(page)))
    leftovers = [p for p in stored_under(page, "/tamsel") if ".tmp" in p]
    run.check(not leftovers, "no temporary file of the failed SAVE is left in storage", str(leftovers))
    run.check(in_storage(page, "FULL.BLK") is None, "nor is the SAVE that failed stored later")
    print("full disk (%s): the notice after %.2f s, gone %.2f s after the room came back"
          % ("a tmpfs profile" if disk.mounted else "IndexedDB writes failed from the test", told_after, gone_after),
          flush=True)

    # A reload keeps the work: the copy stored after the failure.
    reload(page, editor)
    start_core_with_copies(page, editor)
    editor.screen_is_expected("after the reload: Recover? (Y/N)")
    editor.type(["y"])
    editor.move(RESTING)
    editor.file_command(SAVE_FILE, "again")
    run.check(in_storage(page, "AGAIN.BLK") == editor.core_file("WORK.BLK"),
              "the work taken back after the full disk saves, byte for byte")
    run.check(unstored_notice(page) is None, "no notice after the reload")

    # The disk full a second time in the same profile: Chromium was seen to
    # replace the site's database by an empty one then; the page stores
    # what it holds again.
    saved = in_storage(page, "AGAIN.BLK")
    run.browser.drop_events("Runtime.consoleAPICalled")
    disk.fill(page)
    editor.click(swatch(7))
    editor.click(cell(9, 9))
    page.wait_for("!document.getElementById('unstored').hidden", what="the notice on the second full disk")
    time.sleep(2.5)
    disk.restore()
    page.wait_for("document.getElementById('unstored').hidden", what="the notice to go once a store succeeds")
    run.check(in_storage(page, "AGAIN.BLK") == saved and saved is not None,
              "after a second full disk the saved file is still stored, byte for byte")
    page.wait_for("(() => Module.folder.list().length === 1)()")
    work = editor.events + save_events("WORK2")
    subprocess.run([editor.tool, os.path.join(run.work, "work.rgb")], input="\n".join(work) + "\n", text=True,
                   cwd=editor.folder, check=True, env=dict(os.environ, XDG_STATE_HOME=editor.state_folder()))
    deadline = time.monotonic() + 5
    while list(copies(page).values()) != [editor.core_file("WORK2.BLK")] and time.monotonic() < deadline:
        time.sleep(0.1)
    run.check(list(copies(page).values()) == [editor.core_file("WORK2.BLK")],
              "and the recovery copy holds the work", "%d copies" % len(copies(page)))
    replaced = any("replaced the database" in str(e["params"].get("args")) for e in run.browser.events
                   if e["method"] == "Runtime.consoleAPICalled")
    print("full disk, second time: the browser %s the database" % ("replaced" if replaced else "kept"), flush=True)


def test_save_refused_after_its_temporary_file(run):
    """The store of a SAVE's temporary file succeeds, the store after the
    rename is refused: the temporary file's record must not stay."""
    page, editor = run.fresh()
    editor.click(swatch(6))
    editor.click(cell(8, 8))
    wait_for_copy(page, "the recovery copy in IndexedDB")
    page.evaluate("""(() => {
        const put = IDBObjectStore.prototype.put;
        window.realPut = put;
        IDBObjectStore.prototype.put = function (value, key) {
            if (String(key).includes('.tmp')) return put.call(this, value, key);
            throw new DOMException('no room (from the test)', 'QuotaExceededError');
        };
    })()""")
    # In the core the same SAVE is one whose folder's sync fails after the
    # rename: the file is in place, but not yet kept.
    editor.events.append("s 2")
    editor.file_command(SAVE_FILE, "torn")
    editor.screen_is_expected("a SAVE refused after its temporary file: TORN.BLK - Saved, not synced")
    run.check(title(page) == "*Tamsel - TORN.BLK", "the work is still unsaved", title(page))
    page.wait_for("!document.getElementById('unstored').hidden", what="the notice beside the screen")
    held = [p for p in stored_under(page, "/tamsel") if "/.TORN.BLK.tmp" in p]
    run.check(len(held) == 1, "set-up: the temporary file is stored, the store after the rename refused", str(held))
    page.evaluate("IDBObjectStore.prototype.put = window.realPut")
    page.wait_for("document.getElementById('unstored').hidden", what="the notice to go once a store succeeds")
    leftovers = [p for p in stored_under(page, "/tamsel") if ".tmp" in p]
    run.check(not leftovers, "no temporary file of the refused SAVE is left in storage", str(leftovers))


def test_first_read_refused(run):
    """The browser refuses even to open the database when the page starts:
    the editor starts without the stored files, a SAVE fails; once the
    files can be read they are listed, unchanged."""
    picture = block_file()
    page, editor = run.fresh({"KEEP.BLK": picture})
    page.send("Page.addScriptToEvaluateOnNewDocument", source="""
        window.refuseOpen = true;
        const open = IDBFactory.prototype.open;
        IDBFactory.prototype.open = function (...args) {
            if (window.refuseOpen) throw new DOMException('refused (from the test)', 'UnknownError');
            return open.apply(this, args);
        };""")
    reload(page, editor)
    notice = page.wait_for("(() => { const e = document.getElementById('unstored');"
                           " return !e.hidden && e.textContent; })()", what="the notice")
    run.check("cannot read" in notice, "the page says it cannot read its files", notice)
    run.check(listed_files(page) == [], "nothing is listed", str(listed_files(page)))
    editor.screen_is_expected("the editor starts as usual")
    # The core cannot save over KEEP.BLK either: a folder of that name.
    os.unlink(os.path.join(editor.folder, "KEEP.BLK"))
    os.mkdir(os.path.join(editor.folder, "KEEP.BLK"))
    editor.click(swatch(3))
    editor.click(cell(2, 2))
    editor.file_command(SAVE_FILE, "keep")
    editor.screen_is_expected("a SAVE before the files were read: KEEP.BLK - Not Avaliable")
    page.evaluate("window.refuseOpen = false")
    page.wait_for("document.getElementById('unstored').hidden", what="the notice to go once the files are read")
    run.check(listed_files(page) == ["KEEP.BLK"], "once read, the stored file is listed", str(listed_files(page)))
    run.check(in_storage(page, "KEEP.BLK") == picture, "the stored file was not replaced, byte for byte")


def put_records(page, records):
    """Writes `records` (path -> (bytes, age in seconds)) into the page's
    IndexedDB as the page stores files."""
    page.evaluate("""new Promise((resolve, reject) => {
        const open = indexedDB.open('/tamsel');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const t = db.transaction('FILE_DATA', 'readwrite');
            const files = t.objectStore('FILE_DATA');
            for (const [path, data, age] of %s)
                files.put({timestamp: new Date(Date.now() - age * 1000), mode: 0o100644,
                           contents: Uint8Array.from(atob(data), c => c.charCodeAt(0))}, path);
            t.oncomplete = () => { db.close(); resolve(true); };
            t.onerror = () => reject(t.error);
        };
    })""" % json.dumps([[path, base64.b64encode(data).decode(), age] for path, (data, age) in records.items()]))


def test_leftovers(run):
    page, editor = run.fresh()
    picture = block_file()
    old, recent = 3600, 5
    leftovers = {"/tamsel/.B.BLK.tmpAbCdEf": (picture[:8192], old),  # a killed SAVE
                 RECOVERY + "/.1a2b.BLK.tmpQwErTy": (picture, old),  # a killed recovery write
                 RECOVERY + "/.1a2b.info.tmpPoIuYt": (b"name=B.BLK\n", old)}
    kept = {"/tamsel/B.BLK": (picture, old),
            "/tamsel/NOTES.TXT.tmpAbCdEf": (b"a user's file", old),  # no leading dot: not ours
            "/tamsel/.B.BLK.tmp": (b"a user's file", old),  # not a save's name
            "/tamsel/.C.BLK.tmpZxCvBn": (picture, recent)}  # another tab may be saving
    put_records(page, dict(leftovers, **kept))
    reload(page, editor)
    stored = stored_under(page, "/tamsel")
    run.check(not set(leftovers) & set(stored), "the leftovers of killed saves are removed from storage",
              str(sorted(set(leftovers) & set(stored))))
    run.check(all(stored.get(path) == data for path, (data, age) in kept.items()),
              "every other file is kept, byte for byte", str(sorted(stored)))
    in_memory = page.evaluate("[%s].map(p => { try { FS.stat(p); return p; } catch (e) { return null; } })"
                              % ", ".join(json.dumps(p) for p in leftovers))
    run.check(not any(in_memory), "nor are they in the page's folder", str(in_memory))
    run.check(listed_files(page) == ["B.BLK"], "the page lists the user's block file", str(listed_files(page)))
    editor.screen_is_expected("the editor starts as usual, with no offer")



# The bar of buttons beside the screen, for touch: where it is, and each
# button's key as the editor takes it.
BAR_GEOMETRY = """(() => {
    const c = document.getElementById('screen').getBoundingClientRect();
    const bar = document.getElementById('touch-bar').getBoundingClientRect();
    const buttons = Array.from(document.querySelectorAll('#touch-bar button')).map((b) => {
        const r = b.getBoundingClientRect();
        return {label: b.textContent, width: r.width, height: r.height,
                overCanvas: r.left < c.right && r.right > c.left && r.top < c.bottom && r.bottom > c.top};
    });
    return {barTop: bar.top, barLeft: bar.left, canvasBottom: c.bottom, canvasRight: c.right, buttons};
})()"""


def bar_button(page, label):
    """The CSS centre of the bar's button `label`, brought into view."""
    return page.evaluate("""(() => {
        const b = Array.from(document.querySelectorAll('#touch-bar button')).find((b) => b.textContent === %r);
        b.scrollIntoView({block: 'nearest'});
        const r = b.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
    })()""" % label)


def bar_pressed(page, label):
    return page.evaluate("Array.from(document.querySelectorAll('#touch-bar button')).find((b) => b.textContent"
                         " === %r).getAttribute('aria-pressed')" % label)


def touch_at(page, x, y):
    page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def tap_bar(editor, label, code=None, mods=0):
    """A tap on the bar's button `label`; when it is a key, the editor gets
    that key pressed and released, after the pointer's state again."""
    page = editor.page
    touch_at(page, *bar_button(page, label))
    if code is not None:
        last = next((e for e in reversed(editor.events) if e[0] in "pq"), "p 0 0 0")
        editor.events += [last, "c %d %d 1" % (code, mods), "c %d %d 0" % (code, mods)]
    page.wait_idle()
    # The page scrolled to the button: the canvas's box is read again.
    editor.box = page.canvas_box()


def touch_drag(editor, points, right=0, mods=0):
    """A touch pressed at the first screen position, moved through the
    others, lifted at the last; the states as `q` lines."""
    page = editor.page
    first = editor.css(*points[0])
    page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": first[0], "y": first[1]}])
    editor.events.append("q %d %d %d %d %d" % (points[0][0], points[0][1], 1 - right, right, mods))
    for at in points[1:]:
        x, y = editor.css(*at)
        page.send("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": x, "y": y}])
        editor.events.append("q %d %d %d %d %d" % (at[0], at[1], 1 - right, right, mods))
    page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    editor.events.append("q %d %d 0 0 %d" % (points[-1][0], points[-1][1], mods))
    page.wait_idle()


def span_taps(editor, first, second, right=0, mods=0):
    """Two taps that an armed bar button makes one press of: pressed on
    `first`, the button kept down when that tap lifts, carried to `second`
    by the next tap and let go there."""
    page = editor.page
    for at, last in [(first, False), (second, True)]:
        x, y = editor.css(*at)
        page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        editor.events.append("q %d %d %d %d %d" % (at[0], at[1], 1 - right, right, mods))
        page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        held = 0 if last else 1
        editor.events.append("q %d %d %d %d %d" % (at[0], at[1], held * (1 - right), held * right, mods))
    page.wait_idle()


def test_touch_bar(run):
    # Wide: the bar in the panel beside the screen.
    page, editor = run.fresh()
    g = page.evaluate(BAR_GEOMETRY)
    run.check(g["barLeft"] >= g["canvasRight"], "wide window: the bar beside the screen", str(g))
    # A phone: under the screen, never over it, each button a fingertip.
    page, editor = run.fresh(width=390, height=844, scale=3, mobile=True, touch=True)
    g = page.evaluate(BAR_GEOMETRY)
    run.check(g["barTop"] >= g["canvasBottom"] - 0.5, "phone: the bar under the screen",
              "bar at %s, screen's bottom %s" % (g["barTop"], g["canvasBottom"]))
    small = [b for b in g["buttons"] if b["width"] < 44 or b["height"] < 44 or b["overCanvas"]]
    run.check(len(g["buttons"]) >= 20 and not small, "every button at least 44 x 44 and off the screen",
              str(small or len(g["buttons"])))
    labels = [b["label"] for b in g["buttons"]]
    for wanted in ["Undo", "Redo", "Pick", "Fill", "Line", "Box", "Filled box", "\u21c6", "\u21c5", "\u21bb",
                   "\u2190", "\u2191", "\u2193", "\u2192", "Half", "Copy", "Paste", "Clear", "Preview", "Board",
                   "Help"]:
        run.check(wanted in labels, "the bar has %s" % wanted)

    # Undo after a tap that painted.
    editor.tap(swatch(12))
    editor.tap(cell(3, 3))
    editor.tap(cell(4, 3))
    tap_bar(editor, "Undo", ord("z"), CTRL)
    editor.screen_is_expected("touch: Undo takes the last tap back")
    tap_bar(editor, "Redo", ord("y"), CTRL)
    editor.screen_is_expected("touch: Redo puts it again")

    # Fill: pressed until the next tap, which fills from its cell.
    editor.tap(swatch(14))
    tap_bar(editor, "Fill")
    run.check(bar_pressed(page, "Fill") == "true", "Fill shows pressed while it waits for a tap")
    touch_drag(editor, [cell(20, 20)], mods=SHIFT)
    run.check(bar_pressed(page, "Fill") == "false", "the tap it waited for takes the pressed look away")
    editor.screen_is_expected("touch: Fill, then a tap fills")
    # Pressed twice: dropped, the next tap paints.
    tap_bar(editor, "Fill")
    tap_bar(editor, "Fill")
    run.check(bar_pressed(page, "Fill") == "false", "Fill tapped again is dropped")
    editor.tap(cell(25, 2))
    # Pick: the next tap takes a cell's colour.
    tap_bar(editor, "Pick")
    touch_drag(editor, [cell(3, 3)], right=1)
    editor.tap(cell(26, 2))
    editor.screen_is_expected("touch: Pick takes a cell's colour, which then paints")

    # Flips and a rotation, a shift and a half shift.
    tap_bar(editor, "\u21c6", ord("h"))
    tap_bar(editor, "\u21c5", ord("v"))
    tap_bar(editor, "\u21bb", ord("r"))
    tap_bar(editor, "\u2192", EXTENDED + 77)
    tap_bar(editor, "Half")
    run.check(bar_pressed(page, "Half") == "true", "Half shows pressed until an arrow")
    tap_bar(editor, "\u2193", EXTENDED + 80, SHIFT)
    run.check(bar_pressed(page, "Half") == "false", "Half goes with the arrow it gave Shift to")
    editor.screen_is_expected("touch: flips, a quarter turn, a shift and a half shift")

    # A line and a rectangle by a drag.
    tap_bar(editor, "Line")
    last = next((e for e in reversed(editor.events) if e[0] in "pq"), "p 0 0 0")
    editor.events += [last, "c %d 0 1" % ord("l")]
    touch_drag(editor, [cell(1, 28), cell(10, 20), cell(15, 25)])
    editor.events.append("c %d 0 0" % ord("l"))
    run.check(bar_pressed(page, "Line") == "false", "Line goes with its drag")
    tap_bar(editor, "Filled box")
    last = next((e for e in reversed(editor.events) if e[0] in "pq"), "p 0 0 0")
    editor.events += [last, "c %d %d 1" % (ord("u"), SHIFT)]
    touch_drag(editor, [cell(20, 5), cell(27, 12)])
    editor.events.append("c %d %d 0" % (ord("u"), SHIFT))
    editor.screen_is_expected("touch: a line and a filled rectangle dragged")

    # The preview stands; a tap in its corner copy paints, every copy shows it.
    tap_bar(editor, "Preview", ord("t"), SHIFT)
    editor.screen_is_expected("touch: Preview puts up the tiled block")
    editor.tap((2 * 90 + 3 * 8 + 1, 2 * 90 + 3 * 8 + 1))
    tap_bar(editor, "Scale", ord("z"))
    editor.tap((150 + 5 * 3 + 2, 5 * 4 + 2))
    editor.screen_is_expected("touch: taps paint in the preview's copies, at both scales")
    tap_bar(editor, "Preview", ord("t"), SHIFT)
    editor.screen_is_expected("touch: Preview again, the grid")

    # The palette's works: the first tap presses on a swatch, the second
    # lets go on another, as the mouse's drag does.
    labels = [b["label"] for b in page.evaluate(BAR_GEOMETRY)["buttons"]]
    for label, right, mods, a, b in [("Swap", 1, 0, 3, 9), ("Copy colour", 0, CTRL, 6, 2), ("Ramp", 0, SHIFT, 1, 8)]:
        run.check(label in labels, "the bar has %s" % label)
        tap_bar(editor, label)
        run.check(bar_pressed(page, label) == "true", "%s shows pressed until its second tap" % label)
        span_taps(editor, swatch(a), swatch(b), right, mods)
        run.check(bar_pressed(page, label) == "false", "%s goes with its second tap" % label)
        editor.screen_is_expected("touch: %s from swatch %d to swatch %d" % (label, a, b))
    # Armed, then dropped after its first tap: let go where it was, only the pick.
    tap_bar(editor, "Ramp")
    x, y = editor.css(*swatch(11))
    page.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    editor.events.append("q %d %d 1 0 %d" % (swatch(11) + (SHIFT,)))
    page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    tap_bar(editor, "Ramp")
    editor.events.append("q %d %d 0 0 %d" % (swatch(11) + (SHIFT,)))
    run.check(bar_pressed(page, "Ramp") == "false", "Ramp tapped again after its first tap is dropped")
    editor.tap(cell(5, 5))
    editor.screen_is_expected("touch: a dropped Ramp only picked its first swatch, which then paints")

    # While a prompt waits, taps on the screen and on the bar leave the
    # text field its focus (and the on-screen keyboard up).
    editor.tap(SAVE_FILE)
    focused = "document.activeElement === document.getElementById('keys')"
    page.wait_for(focused, what="the key field")
    x, y = editor.css(*cell(5, 5))
    touch_at(page, x, y)
    page.wait_idle()
    run.check(page.evaluate(focused), "a tap on the screen during a prompt leaves the field its focus")
    touch_at(page, *bar_button(page, "Undo"))
    page.wait_idle()
    run.check(page.evaluate(focused), "a tap on the bar during a prompt leaves the field its focus")
    editor.box = page.canvas_box()
    editor.insert_text("bar")
    editor.type(["Enter"])
    editor.move(RESTING)
    editor.screen_is_expected("the prompt got the field's keys, the bar's taps did nothing meanwhile")
    run.check(in_storage(page, "BAR.BLK") == editor.core_file("BAR.BLK"), "the name typed saved BAR.BLK")


TESTS = [
    ("start-up", test_start_up),
    ("viewports", test_viewports),
    ("on-screen keys", test_on_screen_keys),
    ("editing", test_editing),
    ("command keys", test_command_keys),
    ("pointer buttons", test_pointer_buttons),
    ("clipboard events", test_clipboard_events),
    ("undo and title", test_undo_and_title),
    ("recovery", test_recovery),
    ("recovery declined, quit", test_recovery_declined_and_quit),
    ("editing tools", test_editing_tools),
    ("touch bar", test_touch_bar),
    ("board", test_board),
    ("board file in the folder", test_board_file_in_folder),
    ("board saved", test_board_saved),
    ("copy and paste", test_copy_and_paste),
    ("save, reload, load", test_save_reload_load),
    ("two tabs", test_two_tabs),
    ("add and download", test_add_and_download),
    ("names and delete", test_names_and_delete),
    ("drop", test_drop),
    ("manifest and launch", test_manifest_and_launch),
    ("tab completion", test_tab_completion),
    ("drag leaving the canvas", test_drag_leaving_canvas),
    ("quit", test_quit),
    ("page from disk", test_page_from_disk),
    ("offline", test_offline),
    ("not running", test_not_running),
    ("full disk", test_full_disk),
    ("save refused after its temporary file", test_save_refused_after_its_temporary_file),
    ("first read refused", test_first_read_refused),
    ("leftovers", test_leftovers),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True, help="the built page: index.html, tamsel.js, tamsel.wasm")
    parser.add_argument("--screens", required=True, help="the expected_screen program of a host build")
    parser.add_argument("--screenshot", help="also write a picture of the page here (PNG)")
    parser.add_argument("--only", action="append", help="run only this test (by name; may be repeated)")
    parser.add_argument("--reverse", action="store_true", help="run the tests in the reverse order")
    args = parser.parse_args()
    for name in ("index.html", "tamsel.js", "tamsel.wasm"):
        if not os.path.exists(os.path.join(args.site, name)):
            print("web tests: %s/%s is missing: run make web" % (args.site, name))
            return 1

    work = tempfile.mkdtemp(prefix="tamsel-web.")
    checks = Checks()
    server = Server(args.site)
    browser = Browser()
    tests = [t for t in TESTS if not args.only or t[0] in args.only]
    if args.reverse:
        tests.reverse()
    try:
        run = Run(browser, server, checks, os.path.abspath(args.screens), args.site, work, args.screenshot)
        for name, test in tests:
            try:
                test(run)
            except Exception as error:  # one broken step fails its test, not the rest
                checks.check(False, name, "%s: %s" % (type(error).__name__, error))
    finally:
        browser.close()
        run.server.close()
    print("%d passed, %d failed" % (checks.passed, checks.failed)
          + (", %d skipped" % checks.skipped if checks.skipped else ""))
    if checks.failed:
        print("web tests: pictures and files kept in " + work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


def take_screenshot(page, editor, path, work):
    """The page as a user sees it, for the README."""
    page.send("Emulation.setDeviceMetricsOverride", width=1000, height=560, deviceScaleFactor=1, mobile=False)
    page.settled_box(640)
    shot = base64.b64decode(page.send("Page.captureScreenshot", format="png")["data"])
    page.send("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    editor.box = page.settled_box(640)
    with open(path or os.path.join(work, "page.png"), "wb") as f:
        f.write(shot)


if __name__ == "__main__":
    sys.exit(main())
