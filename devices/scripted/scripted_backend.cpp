// The scripted backend behind devices/platform.h.
#include "devices/platform.h"
#include "devices/ring.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"

#include <cstdio>
#include <cstring>

namespace {

// A command key with its place among the pointer states: it arrives once
// `after` pointer states have been taken, as a desktop's key event comes
// between the motions before and after it.
struct QueuedCommandKey {
    CommandKey key;
    size_t after;
};

// A drop with its place among the pointer states, as a command key's.
struct QueuedDrop {
    DroppedFiles files;
    size_t after;
};

struct ScriptState {
    Ring<PointerSample, ScriptCapacity> pointers;
    Ring<int16_t, ScriptCapacity> keys;
    Ring<QueuedCommandKey, ScriptCapacity> command_keys;
    Ring<QueuedDrop, 8> drops;
    Ring<int, 16> answers;               // the buttons chosen in message boxes
    size_t pointers_queued = 0;          // pointer states queued since the reset
    size_t pointers_taken = 0;           // of them, taken by the program
    char clipboard[ScriptCapacity] = {}; // the desktop's clipboard text
    bool clipboard_has_text = false;
    char title[256] = {};    // the window's title
    int32_t wake_within = 0; // the last wake_within asked
    bool display_available = true;
    bool open_failed = false; // the last platform_open_display found no display
    bool close_requested = false;
    size_t close_after_pointers = 0; // a close request comes when this many more pointer states are taken; 0: none
    bool pointer_shown = false;
    long presents = 0;
    int questions = 0;        // message boxes with buttons shown
    char question[1024] = {}; // the last one's text, and its buttons after it, one a line
};

ScriptState script;

} // namespace

void script_reset() {
    script.pointers.clear();
    script.keys.clear();
    script.command_keys.clear();
    script.drops.clear();
    script.answers.clear();
    script.questions = 0;
    script.question[0] = '\0';
    script.pointers_queued = 0;
    script.pointers_taken = 0;
    script.clipboard[0] = '\0';
    script.clipboard_has_text = false;
    script.title[0] = '\0';
    script.display_available = true;
    script.open_failed = false;
    script.close_requested = false;
    script.close_after_pointers = 0;
    script.pointer_shown = false;
    script.presents = 0;
}

void script_display_available(bool available) { script.display_available = available; }

void script_pointer(int16_t x, int16_t y, bool left, bool right, uint8_t modifiers) {
    if (!script.pointers.push({x, y, left, right, modifiers}))
        throw std::length_error("script: more pointer states queued than the script holds");
    ++script.pointers_queued;
}

void script_key(int16_t code) {
    if (!script.keys.push(code)) throw std::length_error("script: more keys queued than the script holds");
}

void script_keys(const char* text) {
    for (; *text; ++text) script_key(int16_t(uint8_t(*text)));
}

void script_close_request() { script.close_requested = true; }

void script_command_key(int16_t code, uint8_t modifiers, bool pressed) {
    if (!script.command_keys.push({{code, modifiers, pressed}, script.pointers_queued}))
        throw std::length_error("script: more command keys queued than the script holds");
}

size_t script_command_keys_left() { return script.command_keys.count; }

void script_drop(const char* const* paths, int count) {
    QueuedDrop drop = {};
    drop.files.count = count;
    if (count > 0 && std::strlen(paths[0]) < sizeof drop.files.first) std::strcpy(drop.files.first, paths[0]);
    drop.after = script.pointers_queued;
    if (!script.drops.push(drop)) throw std::length_error("script: more drops queued than the script holds");
}

size_t script_drops_left() { return script.drops.count; }

void script_answer(int button) {
    if (!script.answers.push(button)) throw std::length_error("script: more answers queued than the script holds");
}

int script_questions() { return script.questions; }
const char* script_last_question() { return script.question; }

void script_set_clipboard(const char* text) {
    if (text && std::strlen(text) >= sizeof script.clipboard)
        throw std::length_error("script: clipboard text longer than the script holds");
    script.clipboard_has_text = text != nullptr;
    std::snprintf(script.clipboard, sizeof script.clipboard, "%s", text ? text : "");
}

const char* script_clipboard() { return script.clipboard_has_text ? script.clipboard : nullptr; }

const char* script_title() { return script.title; }

// Stands in the key queue for a close request.
constexpr int16_t CloseRequestMark = -1;

void script_close_request_among_keys() { script_key(CloseRequestMark); }

void script_close_request_among_pointers() { script.close_after_pointers = script.pointers.count; }

size_t script_pointers_left() { return script.pointers.count; }
size_t script_keys_left() { return script.keys.count; }
long script_presents() { return script.presents; }
bool script_pointer_shown() { return script.pointer_shown; }

bool platform_open_display() {
    script.open_failed = !script.display_available;
    return script.display_available;
}

const char* platform_display_error() { return script.open_failed ? "the script has no display" : ""; }

// The tests have no desktop: a message reaches them on standard error only.
void platform_show_message(const char*, const char*) {}

bool platform_take_dropped_files(DroppedFiles& drop) {
    if (script.drops.count == 0 || script.drops.oldest().after > script.pointers_taken) return false;
    drop = script.drops.pop().files;
    return true;
}

// A question takes the next scripted answer; without one it is closed, which
// gives the last button.
int platform_ask_in_message_box(const char* title, const char* question, const char* const* buttons, int count) {
    ++script.questions;
    int n = std::snprintf(script.question, sizeof script.question, "%s\n%s\n", title, question);
    for (int k = 0; k < count && n >= 0 && size_t(n) < sizeof script.question; ++k)
        n += std::snprintf(script.question + n, sizeof script.question - size_t(n), "%s\n", buttons[k]);
    return script.answers.empty() ? count - 1 : script.answers.pop();
}

void platform_present() {
    ++script.presents;
    surface_mark_presented();
}

void platform_pointer_visible(bool visible) { script.pointer_shown = visible; }

PointerSample platform_next_pointer() {
    platform_present();
    if (script.pointers.empty())
        throw ScriptExhausted("script ran out of pointer states: the program polled the mouse again");
    if (script.close_after_pointers > 0 && --script.close_after_pointers == 0) script.close_requested = true;
    ++script.pointers_taken;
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

bool platform_take_command_key(CommandKey& key) {
    if (script.command_keys.count == 0 || script.command_keys.oldest().after > script.pointers_taken) return false;
    key = script.command_keys.pop().key;
    return true;
}

bool platform_read_clipboard(char* text, size_t size) {
    size_t length = std::strlen(script.clipboard);
    if (!script.clipboard_has_text || length >= size) return false;
    std::memcpy(text, script.clipboard, length + 1);
    return true;
}

void platform_write_clipboard(const char* text) { script_set_clipboard(text); }

void platform_set_title(const char* title) { std::snprintf(script.title, sizeof script.title, "%s", title); }

// Scripts give every poll its pointer state: there is no waiting to cut
// short; what was asked is kept for the tests.
void platform_wake_within(int32_t milliseconds) { script.wake_within = milliseconds; }

int32_t script_wake_within() { return script.wake_within; }

bool platform_take_close_request() {
    bool requested = script.close_requested;
    script.close_requested = false;
    return requested;
}

void platform_exit(int status) { throw ScriptedExit{status}; }
