#!/usr/bin/python3
"""Figures of the page in headless Chromium: start-up, input latency, size
and idle CPU.

usage: web_bench.py --site build-web [--loads N] [--clicks N] [--idle SECONDS]

- first frame: Page.navigate to the first present of the start-up screen,
  on the page's own clock (performance.now() counts from the navigation);
  the first load and the median and worst of the rest.
- click to changed pixel: a left press on a grid cell, from the pointer
  event's time stamp to the putImageData that pushed the cell's pixel
  (measured in the page; the colour alternates, so every click changes the
  pixel, which is checked after each click); and the part of it from the page's handler on,
  which leaves out the browser's delivery of the event.
- transfer size: index.html, tamsel.js and tamsel.wasm compressed with
  gzip, as a server that compresses sends them.
- idle CPU: the renderer process of the tab (from /proc) and the page's
  main-thread task time (Performance.getMetrics) over a stretch with no input.

A missed aim is printed, not failed; a failed run exits 1.
"""
import argparse
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from browser import Browser, Server  # noqa: E402

AIM_FIRST_FRAME_MS = 150
AIM_CLICK_P99_MS = 4
AIM_GZIP_BYTES = 200 * 1000
AIM_IDLE_CPU_MS = 50  # over the whole idle stretch: "near 0"


def verdict(ok):
    return "" if ok else "   <- misses the aim"


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def first_frames(page, url, loads):
    times = []
    for _ in range(loads):
        page.navigate(url)
        times.append(page.wait_for("Module.device && Module.device.firstFrame", what="the first frame"))
        page.wait_idle()
    rest = times[1:] or times
    print("first frame after navigation: first load %.1f ms; then median %.1f ms, worst %.1f ms (%d loads)%s"
          % (times[0], statistics.median(rest), max(rest), len(rest),
             verdict(statistics.median(rest) < AIM_FIRST_FRAME_MS)))


MEASURE = """(() => {
    const canvas = document.getElementById('screen');
    const bench = window.__bench = {down: 0, handler: 0, at: null, colour: null, samples: [], inPage: []};
    canvas.addEventListener('pointerdown', e => {
        if (!bench.at) return;
        bench.down = e.timeStamp;
        bench.handler = performance.now();
    }, true);
    // The time of the push whose area holds the cell; its colour is checked
    // afterwards, so that reading pixels back costs the measurement nothing.
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x, y, w, h) {
        put.apply(this, arguments);
        const now = performance.now();
        const at = bench.at;
        if (!at || !bench.down || at[0] < x || at[0] >= x + w || at[1] < y || at[1] >= y + h) return;
        bench.samples.push(now - bench.down);
        bench.inPage.push(now - bench.handler);
        bench.at = null;
    };
    return true;
})()"""


def click_latency(page, url, clicks):
    page.navigate(url)
    page.wait_idle()
    page.evaluate(MEASURE)
    box = page.canvas_box()

    def css(x, y):
        return box["left"] + (x + 0.5) * box["width"] / 640, box["top"] + (y + 0.5) * box["height"] / 480

    def click(x, y):
        page.mouse("mouseMoved", *css(x, y), False)
        page.mouse("mousePressed", *css(x, y), True)
        page.mouse("mouseReleased", *css(x, y), False)

    swatches = [2, 14]
    colours = [page.evaluate("Array.from(document.getElementById('screen').getContext('2d')"
                             ".getImageData(%d, 390, 1, 1).data.slice(0, 3))" % (40 * s + 20)) for s in swatches]
    cell = (155, 155)
    for i in range(clicks):
        k = i % 2
        click(40 * swatches[k] + 20, 390)
        page.wait_idle()
        page.evaluate("__bench.at = [%d, %d]; __bench.colour = %s; __bench.down = 0; true" % (cell + (colours[k],)))
        click(*cell)
        page.wait_for("__bench.at === null", what="the painted cell")
        page.wait_idle()
        shown = page.evaluate("Array.from(document.getElementById('screen').getContext('2d')"
                              ".getImageData(%d, %d, 1, 1).data.slice(0, 3))" % cell)
        if shown != colours[k]:
            raise RuntimeError("click %d: the cell shows %s, not the colour picked %s" % (i, shown, colours[k]))
    samples = page.evaluate("__bench.samples")
    in_page = page.evaluate("__bench.inPage")
    print("click to changed pixel: p50 %.2f ms, p99 %.2f ms, worst %.2f ms (%d clicks)%s"
          % (percentile(samples, 50), percentile(samples, 99), max(samples), len(samples),
             verdict(percentile(samples, 99) < AIM_CLICK_P99_MS)))
    print("  of which from the page's pointerdown handler to the pixel: p50 %.2f ms, p99 %.2f ms"
          % (percentile(in_page, 50), percentile(in_page, 99)))


def transfer_size(site):
    total = 0
    parts = []
    for name in ("index.html", "tamsel.js", "tamsel.wasm"):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total += packed
        parts.append("%s %d -> %d" % (name, len(data), packed))
    print("transfer size with gzip -9: %d bytes (%s)%s" % (total, ", ".join(parts), verdict(total < AIM_GZIP_BYTES)))


def process_cpu_ms(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def browser_processes(browser):
    """(pid, is a renderer) of every process of this browser's session."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                session = int(f.read().rsplit(")", 1)[1].split()[3])
            if session != browser.process.pid:
                continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                renderer = b"--type=renderer" in f.read()
            found.append((int(entry), renderer))
        except (OSError, IndexError, ValueError):
            continue
    return found


def task_ms(page):
    metrics = {m["name"]: m["value"] for m in page.send("Performance.getMetrics")["metrics"]}
    return metrics["TaskDuration"] * 1000


def idle_cpu(browser, page, url, seconds):
    page.navigate(url)
    page.wait_idle()
    page.send("Performance.enable")
    time.sleep(1)  # start-up work settles
    processes = browser_processes(browser)
    before = {pid: process_cpu_ms(pid) for pid, _ in processes}
    tasks_before = task_ms(page)
    presents_before = page.evaluate("Module.device.presents")
    time.sleep(seconds)
    tasks = task_ms(page) - tasks_before
    renderers = sum(1 for _, is_renderer in processes if is_renderer)
    renderer = sum(process_cpu_ms(pid) - before[pid] for pid, is_renderer in processes if is_renderer)
    everything = sum(process_cpu_ms(pid) - before[pid] for pid, _ in processes)
    presents = page.evaluate("Module.device.presents") - presents_before
    print("idle for %d s: %d renderer processes %.0f ms CPU, the page's main-thread tasks %.1f ms, whole browser %.0f ms;"
          " presents during the stretch: %s%s"
          % (seconds, renderers, renderer, tasks, everything, presents, verdict(renderer < AIM_IDLE_CPU_MS)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--loads", type=int, default=21)
    parser.add_argument("--clicks", type=int, default=200)
    parser.add_argument("--idle", type=int, default=10)
    args = parser.parse_args()
    server = Server(args.site)
    browser = Browser()
    try:
        page = browser.new_page()
        print("The page in headless Chromium (%s)" % browser.send("Browser.getVersion")["product"])
        transfer_size(args.site)
        first_frames(page, server.url, args.loads)
        idle_cpu(browser, page, server.url, args.idle)
        click_latency(page, server.url, args.clicks)
    finally:
        browser.close()
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
