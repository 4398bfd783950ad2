"""Headless Chromium driven over the DevTools protocol, and the page's folder
served on 127.0.0.1: what the browser tests and the browser benchmark share.

Only Debian's packages: Chromium (chromium-headless-shell, or chromium) and
python3-websocket. Run with /usr/bin/python3, which sees them.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import websocket

BROWSERS = [
    # The shell itself, not its wrapper script (which does not exec).
    ("/usr/lib/chromium/chromium-headless-shell", ["--headless"]),
    ("/usr/bin/chromium", ["--headless=new"]),
]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass

    def end_headers(self):
        # Every load reads the files afresh: a test never sees an old build.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class Server:
    """A plain static server for `folder` on 127.0.0.1, on a free port."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=os.path.abspath(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class CdpError(Exception):
    pass


class Browser:
    """One headless Chromium with a fresh profile; one DevTools connection to
    it. Sessions of pages are attached with flat session ids."""

    def __init__(self, window=(1280, 800), profile=None):
        """`profile`: the profile folder, made empty beforehand (a fresh
        temporary one when not given); removed by close()."""
        self.profile = profile or tempfile.mkdtemp(prefix="tamsel-chromium.")
        os.makedirs(self.profile, exist_ok=True)
        path, headless = next(((p, h) for p, h in BROWSERS if os.access(p, os.X_OK)), (None, None))
        if path is None:
            raise RuntimeError("no Chromium found (scripts/install-deps.sh web installs chromium-headless-shell)")
        flags = headless + [
            "--disable-gpu", "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-extensions", "--mute-audio", "--hide-scrollbars",
            "--user-data-dir=" + self.profile,
            "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
            "--window-size=%d,%d" % window,
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.log_path = os.path.join(self.profile, "browser.log")
        log = open(self.log_path, "wb")
        self.process = subprocess.Popen([path] + flags + ["about:blank"], stdout=log, stderr=log,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        url = self._devtools_url()
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.lock = threading.Lock()

    def _devtools_url(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            with open(self.log_path, "rb") as f:
                for line in f.read().decode("utf-8", "replace").splitlines():
                    if "DevTools listening on " in line:
                        return line.split("DevTools listening on ", 1)[1].strip()
            if self.process.poll() is not None:
                break
            time.sleep(0.02)
        with open(self.log_path, "rb") as f:
            raise RuntimeError("Chromium did not start:\n" + f.read().decode("utf-8", "replace")[-2000:])

    def send(self, method, session=None, timeout=60, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise CdpError("%s: %s" % (method, reply["error"].get("message")))
                return reply.get("result", {})

    def _receive(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("no answer from Chromium")
        self.ws.settimeout(left)
        message = json.loads(self.ws.recv())
        if "method" in message:
            self.events.append(message)
        return message

    def wait_event(self, method, session=None, timeout=30, match=None):
        """The first event `method` (of `session`) not yet taken that `match`
        accepts; events seen before the call count."""
        deadline = time.monotonic() + timeout
        while True:
            for i, e in enumerate(self.events):
                if e["method"] == method and (session is None or e.get("sessionId") == session) \
                        and (match is None or match(e["params"])):
                    del self.events[i]
                    return e["params"]
            try:
                self._receive(deadline)
            except (TimeoutError, websocket.WebSocketTimeoutException):
                raise TimeoutError("no %s event within %d s" % (method, timeout))

    def drop_events(self, method):
        self.events = [e for e in self.events if e["method"] != method]

    def new_page(self, width=1280, height=800):
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, target, session)
        page.send("Page.enable")
        page.send("Runtime.enable")
        page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)
        return page

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session

    def send(self, method, timeout=60, **params):
        return self.browser.send(method, session=self.session, timeout=timeout, **params)

    def wait_event(self, method, timeout=30, match=None):
        return self.browser.wait_event(method, session=self.session, timeout=timeout, match=match)

    def evaluate(self, expression, timeout=60):
        result = self.send("Runtime.evaluate", timeout=timeout, expression=expression,
                           awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError("in the page: %s" % text)
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, what=None):
        """Polls `expression` in the page until it is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError("waited %d s for %s" % (timeout, what or expression))
            time.sleep(0.005)

    def navigate(self, url):
        self.browser.drop_events("Page.loadEventFired")
        self.send("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired")

    # ---- the editor ------------------------------------------------------

    def wait_idle(self, timeout=30):
        """Until the program waits for input with nothing queued, or has ended."""
        self.wait_for("(() => { const d = window.Module && Module.device;"
                      " return !!d && (d.ended || (d.waiting !== null && d.waiting !== undefined"
                      " && d.samples.length === 0 && d.keys.length === 0)); })()",
                      timeout, "the editor to wait for input")

    def canvas_box(self):
        return self.evaluate("(() => { const c = document.getElementById('screen');"
                             " const r = c.getBoundingClientRect();"
                             " return {left: r.left, top: r.top, width: r.width, height: r.height,"
                             " columns: c.width, rows: c.height}; })()")

    def settled_box(self, width_css, timeout=30):
        """The canvas's box once the page has laid it out for the current
        viewport: `width_css` wide and centred in the stage. The page lays
        the canvas out from a ResizeObserver, which runs at the next frame
        after a viewport change, so a box read at once may be the old one."""
        self.wait_for("(() => { const c = document.getElementById('screen'), s = document.getElementById('stage');"
                      " const r = c.getBoundingClientRect(), t = s.getBoundingClientRect();"
                      " const centred = (outer, inner, at) => Math.abs(at - Math.max(0, (outer - inner) / 2)) <= 1;"
                      " return r.width === %d && centred(t.width, r.width, r.left - t.left)"
                      " && centred(t.height, r.height, r.top - t.top); })()" % width_css,
                      timeout, "the canvas to be laid out again")
        return self.canvas_box()

    def canvas_rgb(self):
        """The canvas's pixels: (width, height, RGB bytes)."""
        value = self.evaluate("""(() => {
            const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const rgb = new Uint8Array(c.width * c.height * 3);
            for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
                rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
            }
            let text = '';
            for (let i = 0; i < rgb.length; i += 0x8000)
                text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return {width: c.width, height: c.height, data: btoa(text)};
        })()""")
        return value["width"], value["height"], base64.b64decode(value["data"])

    def mouse(self, kind, x, y, held, button="left", modifiers=0):
        """A mouse event; `held`: `button` is down during it; `modifiers`:
        the DevTools bits (Ctrl 2, Shift 8)."""
        bit = {"left": 1, "right": 2}[button]
        params = {"type": kind, "x": x, "y": y, "button": button if kind != "mouseMoved" or held else "none",
                  "buttons": bit if held else 0, "clickCount": 1 if kind != "mouseMoved" else 0,
                  "modifiers": modifiers}
        self.send("Input.dispatchMouseEvent", **params)

    def key(self, key, code=None, text=None, virtual=0, modifiers=0, commands=None, up=True, down=True):
        """A key pressed and released (or only one of them); `modifiers`:
        the DevTools bits (Ctrl 2, Shift 8); `commands`: the editing
        commands the key gives (such as "copy")."""
        event = {"key": key, "code": code or key, "windowsVirtualKeyCode": virtual,
                 "nativeVirtualKeyCode": virtual, "modifiers": modifiers}
        if down:
            params = dict(event, type="keyDown" if text else "rawKeyDown")
            if text:
                params["text"] = text
                params["unmodifiedText"] = text
            if commands:
                params["commands"] = commands
            self.send("Input.dispatchKeyEvent", **params)
        if up:
            self.send("Input.dispatchKeyEvent", type="keyUp", **event)
