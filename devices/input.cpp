// The mouse driver and the console keyboard, on top of a backend. Like the
// INT 33h driver, the pointer keeps a nesting count: it starts hidden, each
// hide needs one show to undo it, and a show never takes the count past
// "shown". The pointer state of a poll is read once by mouse_position and
// reported again by mouse_left_pressed, so that position and button always
// belong to the same moment.
#include "devices/input.h"

#include <cstdio>
#include <cstdlib>

#include "devices/platform.h"
#include "devices/reset.h"
#include "devices/surface.h"

static int hide_count = 1;                    // 0: shown; starts hidden
static PointerSample latched = {0, 0, false}; // the state of the current poll

void reset_devices() {
    reset_surface();
    hide_count = 1;
    latched = {0, 0, false};
}

void mouse_hide() {
    if (++hide_count == 1) platform_pointer_visible(false);
}

void mouse_show() {
    if (hide_count == 0) return;
    if (--hide_count == 0) platform_pointer_visible(true);
}

bool pointer_visible() { return hide_count == 0; }

void mouse_position(int16_t& x, int16_t& y) {
    latched = platform_next_pointer();
    x = latched.x;
    y = latched.y;
}

int16_t mouse_left_pressed() { return latched.left ? 1 : 0; }

int16_t mouse_right_pressed() { return latched.right ? 1 : 0; }

uint8_t mouse_modifiers() { return latched.modifiers; }

bool take_command_key(CommandKey& key) { return platform_take_command_key(key); }

bool read_clipboard_text(char* text, size_t size) { return platform_read_clipboard(text, size); }

void write_clipboard_text(const char* text) { platform_write_clipboard(text); }

bool take_dropped_files(DroppedFiles& drop) { return platform_take_dropped_files(drop); }

// The question on standard error, the answer a line of standard input.
static int ask_on_terminal(const char* question, const char* const* buttons, int count) {
    std::fprintf(stderr, "%s\n", question);
    for (int k = 0; k < count; ++k) std::fprintf(stderr, "  %d: %s\n", k + 1, buttons[k]);
    std::fprintf(stderr, "Answer 1 to %d: ", count);
    std::fflush(stderr);
    char line[32];
    if (!std::fgets(line, sizeof line, stdin)) {
        std::fputc('\n', stderr);
        return count - 1;
    }
    char* end = nullptr;
    long answer = std::strtol(line, &end, 10);
    while (end && (*end == ' ' || *end == '\r' || *end == '\n')) ++end;
    if (end == line || (end && *end) || answer < 1 || answer > count) return count - 1;
    return int(answer - 1);
}

int ask_with_buttons(const char* title, const char* question, const char* const* buttons, int count, bool on_terminal) {
    if (!on_terminal) {
        int answer = platform_ask_in_message_box(title, question, buttons, count);
        if (answer >= 0) return answer < count ? answer : count - 1;
    }
    return ask_on_terminal(question, buttons, count);
}

void set_window_title(const char* title) { platform_set_title(title); }

void wake_within(int32_t milliseconds) { platform_wake_within(milliseconds); }

int16_t read_key() { return int16_t(platform_wait_key() & 0xFF); }

int16_t read_key_echo() {
    int16_t key = read_key();
    console_echo(uint8_t(key));
    return key;
}

int16_t to_upper(int16_t code) { return (code >= 'a' && code <= 'z') ? int16_t(code - 32) : code; }

bool take_close_request() { return platform_take_close_request(); }
