#!/usr/bin/python3
"""Serves the web page (make web's build-web/) on 127.0.0.1 for a browser on
this machine.

usage: serve-web.py FOLDER [PORT]

The browser keeps the editor's block files per address, port included, so
the same port is tried every time (8640 unless named): the files saved last
week are there again. When it is taken, a free port is chosen and the page
there starts with its own, separate folder. After one visit the page also
opens without this server (its service worker keeps it), and the browser
offers to install it as an app. tamsel.html beside it needs no server at
all: it can be opened from disk.
"""
import functools
import http.server
import sys

PREFERRED_PORT = 8640


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # The types browsers expect for the module (compiled while it arrives)
    # and for the app's manifest.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json"}


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else PREFERRED_PORT
    handler = functools.partial(PageHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        print("Port %d is taken: the page below keeps a folder of block files of its own." % port)
    print("Tamsel: open http://127.0.0.1:%d/ (Ctrl+C ends)" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
