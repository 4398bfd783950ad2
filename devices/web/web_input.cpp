// The pointer and the keyboard in the page. The page's event handlers queue
// pointer states and keys on the JavaScript side (Module.device); the
// program takes them one at a time and, when there is nothing to take,
// returns to the browser through Asyncify until a handler wakes it. Nothing
// runs while the editor waits: no timer, no animation frame.
//
// Pointer events on the canvas are mapped to screen pixels once, here. A left
// press on the canvas captures the pointer, so that a drag that leaves the
// canvas is still followed and its release is seen: while the pointer is
// outside, the editor sees the button up (nothing is painted at the edge);
// back inside with the button still held, painting goes on.
// The JavaScript inside EM_JS is not C++: clang-format would break it.
// clang-format off
#include <emscripten.h>

#include "devices/cp437.h"
#include "devices/platform.h"
#include "devices/web/web_state.h"

// How long a poll waits for news while the button is held, in milliseconds,
// before it gives the same state again (as on the desktop: the editor's drag
// loop runs on without spinning).
static constexpr int HeldButtonWait = 3;

// A pointer state as the page packs it: x in bits 0-9, y in bits 10-18, the
// left button in bit 20.
static PointerSample unpack_pointer(int packed) {
    return {int16_t(packed & 0x3FF), int16_t(packed >> 10 & 0x1FF), (packed >> 20 & 1) != 0};
}

// A key as the page queues it: a Unicode code point, or KeyScanCode plus the
// PC scan code of a key without a character (queued after a 0).
static constexpr int KeyScanCode = 0x1000000;

EM_JS(void, start_page_input_js, (int scan_base), {
    var device = Module.device;
    var canvas = device.canvas;
    var screenWidth = 640, screenHeight = 480;
    var maxQueued = 64;
    device.samples = [];   // pointer states not yet taken by a poll, oldest first
    device.keys = [];      // keys not yet taken by the prompt that waits
    device.current = 0;    // the pointer's latest state
    device.pressed = false; // a left press began on the canvas and is held
    device.prompt = false; // a prompt waits for a key
    device.waiting = null; // what the program waits for now: "pointer", "key" or null
    device.wake = null;

    function wake() {
        var w = device.wake;
        device.wake = null;
        if (w) w();
    }

    function pointer(e) {
        if (device.ended || !e.isPrimary) return;
        if (e.button === 0) {
            if (e.buttons & 1) {
                device.pressed = true;
                try { canvas.setPointerCapture(e.pointerId); } catch (error) {}
                canvas.focus({preventScroll: true});
            } else {
                device.pressed = false;
            }
        }
        if (e.type === "pointercancel" || e.type === "lostpointercapture") device.pressed = false;
        var r = canvas.getBoundingClientRect();
        var fx = (e.clientX - r.left) / r.width, fy = (e.clientY - r.top) / r.height;
        var inside = fx >= 0 && fx < 1 && fy >= 0 && fy < 1;
        var x = Math.min(Math.max(Math.floor(fx * screenWidth), 0), screenWidth - 1);
        var y = Math.min(Math.max(Math.floor(fy * screenHeight), 0), screenHeight - 1);
        var left = device.pressed && inside ? 1 : 0;
        var state = x | y << 10 | left << 20;
        if (state === device.current && e.type === "pointermove") return;
        device.current = state;
        // While a prompt waits, the poll after it reads the state of then.
        if (device.prompt) return;
        var q = device.samples;
        // A long queue merges motion: the poll reads the current state anyway.
        if (q.length >= maxQueued && (q[q.length - 1] >> 20 & 1) === left) q[q.length - 1] = state;
        else q.push(state);
        wake();
    }
    ["pointerdown", "pointermove", "pointerup", "pointercancel", "lostpointercapture"].forEach(function (type) {
        canvas.addEventListener(type, pointer);
    });
    canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });

    var controlKeys = {Enter: 13, Backspace: 8, Tab: 9, Escape: 27};
    var scanCodes = {ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
                     PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, F1: 59, F2: 60, F3: 61, F4: 62,
                     F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, F11: 133, F12: 134};
    function key(e) {
        // Keys typed while no prompt waits are dropped, and keep their
        // meaning to the browser.
        if (device.ended || !device.prompt || e.isComposing) return;
        var target = e.target;
        if (target !== canvas && target !== document.body && target !== document.documentElement) return;
        var altGraph = e.getModifierState && e.getModifierState("AltGraph");
        if (e.metaKey || ((e.ctrlKey || e.altKey) && !altGraph)) return;
        var codes;
        if (e.key in controlKeys) codes = [controlKeys[e.key]];
        else if (e.key in scanCodes) codes = [0, scan_base + scanCodes[e.key]];
        else if (Array.from(e.key).length === 1) codes = [e.key.codePointAt(0)];
        else return;
        // The prompt's keys stay in the page (Backspace, Enter, Tab, blank);
        // function keys keep their meaning to the browser as well.
        if (!/^F[0-9]+$/.test(e.key)) e.preventDefault();
        if (device.keys.length + codes.length > maxQueued) return;
        device.keys.push.apply(device.keys, codes);
        wake();
    }
    window.addEventListener("keydown", key);
    canvas.focus({preventScroll: true});
});

EM_JS(int, page_take_pointer, (), {
    var q = Module.device.samples;
    return q.length ? q.shift() : -1;
});

EM_JS(int, page_current_pointer, (), { return Module.device.current; });

EM_JS(int, page_take_key, (), {
    var q = Module.device.keys;
    return q.length ? q.shift() : -1;
});

EM_JS(void, page_drop_keys, (), { Module.device.keys.length = 0; });

EM_JS(void, page_prompt_waits, (int waits), { Module.device.prompt = waits !== 0; });

EM_ASYNC_JS(void, page_wait, (int timeout_ms), {
    var device = Module.device;
    device.waiting = device.prompt ? "key" : "pointer";
    await new Promise(function (resolve) {
        var timer = 0;
        device.wake = function () {
            clearTimeout(timer);
            resolve();
        };
        if (timeout_ms >= 0) {
            timer = setTimeout(function () {
                device.wake = null;
                resolve();
            }, timeout_ms);
        }
    });
    device.waiting = null;
});

void start_page_input() { start_page_input_js(KeyScanCode); }

void wait_for_page(int timeout_ms) { page_wait(timeout_ms); }

PointerSample platform_next_pointer() {
    // A poll runs only when no prompt waits: keys a prompt left unread (the
    // scan code after a 0) belong to a prompt that has ended.
    page_drop_keys();
    platform_present();
    bool waited_held = false;
    for (;;) {
        int packed = page_take_pointer();
        if (packed >= 0)
            return unpack_pointer(packed);
        PointerSample now = unpack_pointer(page_current_pointer());
        if (now.left && waited_held)
            return now;
        waited_held = now.left;
        wait_for_page(now.left ? HeldButtonWait : NoTimeout);
    }
}

int16_t platform_wait_key() {
    page_prompt_waits(1);
    platform_present();
    for (;;) {
        int key = page_take_key();
        if (key < 0) {
            wait_for_page(NoTimeout);
            continue;
        }
        int code = key >= KeyScanCode ? (key - KeyScanCode) & 0xFF : key < 0x80 ? key : unicode_to_cp437(uint32_t(key));
        if (code < 0)
            continue; // a character code page 437 lacks
        page_prompt_waits(0);
        return int16_t(code);
    }
}

// The browser asks its own question before the page is closed or reloaded
// (index.html); the editor never receives a close request.
bool platform_take_close_request() { return false; }
