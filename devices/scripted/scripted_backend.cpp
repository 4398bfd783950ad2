// The scripted backend behind devices/platform.h.
#include "devices/platform.h"
#include "devices/ring.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"

namespace {

struct ScriptState {
    Ring<PointerSample, ScriptCapacity> pointers;
    Ring<int16_t, ScriptCapacity> keys;
    bool display_available = true;
    bool open_failed = false; // the last platform_open_display found no display
    bool close_requested = false;
    bool pointer_shown = false;
    long presents = 0;
};

ScriptState script;

} // namespace

void script_reset() {
    script.pointers.clear();
    script.keys.clear();
    script.display_available = true;
    script.open_failed = false;
    script.close_requested = false;
    script.pointer_shown = false;
    script.presents = 0;
}

void script_display_available(bool available) { script.display_available = available; }

void script_pointer(int16_t x, int16_t y, bool left) {
    if (!script.pointers.push({x, y, left}))
        throw std::length_error("script: more pointer states queued than the script holds");
}

void script_key(int16_t code) {
    if (!script.keys.push(code)) throw std::length_error("script: more keys queued than the script holds");
}

void script_keys(const char* text) {
    for (; *text; ++text) script_key(int16_t(uint8_t(*text)));
}

void script_close_request() { script.close_requested = true; }

// Stands in the key queue for a close request.
constexpr int16_t CloseRequestMark = -1;

void script_close_request_among_keys() { script_key(CloseRequestMark); }

size_t script_pointers_left() { return script.pointers.count; }
size_t script_keys_left() { return script.keys.count; }
long script_presents() { return script.presents; }
bool script_pointer_shown() { return script.pointer_shown; }

bool platform_open_display() {
    script.open_failed = !script.display_available;
    return script.display_available;
}

const char* platform_display_error() { return script.open_failed ? "the script has no display" : ""; }

void platform_present() {
    ++script.presents;
    surface_mark_presented();
}

void platform_pointer_visible(bool visible) { script.pointer_shown = visible; }

PointerSample platform_next_pointer() {
    platform_present();
    if (script.pointers.empty())
        throw ScriptExhausted("script ran out of pointer states: the program polled the mouse again");
    return script.pointers.pop();
}

int16_t platform_wait_key() {
    platform_present();
    for (;;) {
        if (script.keys.empty())
            throw ScriptExhausted("script ran out of keys: the program waits for a key that was not queued");
        int16_t key = script.keys.pop();
        if (key != CloseRequestMark) return key;
        script.close_requested = true;
    }
}

bool platform_take_close_request() {
    bool requested = script.close_requested;
    script.close_requested = false;
    return requested;
}

void platform_exit(int status) { throw ScriptedExit{status}; }
