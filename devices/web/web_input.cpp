// The pointer and the keyboard in the page: pointer states (both buttons,
// the modifiers), keys for a prompt, command keys while no prompt waits,
// and the waits. The page's event handlers
// (web_input.js) queue pointer states and keys on the JavaScript side
// (Module.device); the program takes them one at a time and, when there is
// nothing to take, returns to the browser through Asyncify until a handler
// wakes it. Nothing runs while the editor waits (no animation frame), but
// the one timer of a wait the editor cut short (platform_wake_within).
//
// Pointer events on the canvas are mapped to screen pixels once, there. A left
// press on the canvas captures the pointer, so that a drag that leaves the
// canvas is still followed and its release is seen: while the pointer is
// outside, the editor sees the button up (nothing is painted at the edge);
// back inside with the button still held, painting goes on.
#include <emscripten.h>

#include <cmath>

#include "devices/cp437.h"
#include "devices/platform.h"
#include "devices/surface.h"
#include "devices/web/web_state.h"

// How long a poll waits for news while the button is held, in milliseconds,
// before it gives the same state again (as on the desktop: the editor's drag
// loop runs on without spinning).
static constexpr int HeldButtonWait = 3;

// A pointer state as the page packs it: x in bits 0-9, y in bits 10-18, the
// left button in bit 20, the right one in bit 21, the modifiers in bits 22-23.
static PointerSample unpack_pointer(int packed) {
    return {int16_t(packed & 0x3FF), int16_t(packed >> 10 & 0x1FF), (packed >> 20 & 1) != 0, (packed >> 21 & 1) != 0,
            uint8_t(packed >> 22 & 3)};
}

// The page's side (web_input.js) is given the screen's size, how many
// pointer states or keys it may queue, how it marks a scan code for a
// prompt and for a command key.
EM_JS(void, page_start_input, (int width, int height, int max_queued, int scan_base, int extended), {
    Module.input.start(
        {width : width, height : height, maxQueued : max_queued, scanBase : scan_base, extended : extended});
});
EM_JS(int, page_take_pointer, (), { return Module.input.takePointer(); });
EM_JS(int, page_current_pointer, (), { return Module.input.currentPointer(); });
EM_JS(int, page_take_key, (), { return Module.input.takeKey(); });
EM_JS(void, page_drop_keys, (), { Module.input.dropKeys(); });
EM_JS(int, page_take_command_key, (), { return Module.input.takeCommandKey(); });
EM_JS(int, page_take_command_news, (), { return Module.input.takeCommandNews() ? 1 : 0; });
EM_JS(void, page_prompt_waits, (int waits), { Module.input.promptWaits(!!waits); });
EM_ASYNC_JS(void, page_wait, (int timeout_ms), { await Module.input.wait(timeout_ms); });
// Brings the folder up to what is stored now (other tabs' saves).
EM_ASYNC_JS(void, page_refresh_folder, (), { await Module.folder.refresh(); });

void start_page_input() {
    page_start_input(ScreenWidth, ScreenHeight, PageQueueLength, KeyScanCode, CommandKeyExtended);
}

void wait_for_page(int timeout_ms) { page_wait(timeout_ms); }

PointerSample platform_next_pointer() {
    // A poll runs only when no prompt waits: keys a prompt left unread (the
    // scan code after a 0) belong to a prompt that has ended.
    page_drop_keys();
    platform_present();
    // The editor's own work that is due (platform_wake_within), asked of
    // this wait only.
    double due = web.wake_within > 0 ? emscripten_get_now() + web.wake_within : 0;
    web.wake_within = 0;
    bool waited_held = false;
    for (;;) {
        int packed = page_take_pointer();
        if (packed >= 0) return unpack_pointer(packed);
        PointerSample now = unpack_pointer(page_current_pointer());
        // A command key came: the pointer's state again, so that the editor
        // takes the key at once.
        if (page_take_command_news()) return now;
        if (now.left && waited_held) return now;
        int timeout = now.left ? HeldButtonWait : NoTimeout;
        if (due > 0) {
            double left = due - emscripten_get_now();
            if (left <= 0) return now;
            int until_due = int(std::ceil(left));
            if (timeout == NoTimeout || until_due < timeout) timeout = until_due;
        }
        waited_held = now.left;
        wait_for_page(timeout);
    }
}

bool platform_take_command_key(CommandKey& key) {
    int packed = page_take_command_key();
    if (packed < 0) return false;
    key = {int16_t(packed & 0x1FF), uint8_t(packed >> 9 & 3), (packed >> 11 & 1) != 0};
    return true;
}

void platform_wake_within(int32_t milliseconds) { web.wake_within = milliseconds > 0 ? milliseconds : 0; }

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
        if (code < 0) continue; // a character code page 437 lacks
        page_prompt_waits(0);
        // Enter is what starts LOAD FILE's read or SAVE FILE's write: the
        // folder first takes in what other tabs stored meanwhile.
        if (code == KeyEnter) page_refresh_folder();
        return int16_t(code);
    }
}

// The browser asks its own question before the page is closed or reloaded
// (index.html); the editor never receives a close request.
bool platform_take_close_request() { return false; }
