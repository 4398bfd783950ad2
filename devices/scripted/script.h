// The scripted backend: the device layer without a window, for the tests.
// A test queues pointer states, keys and close requests, runs the program's
// own code, and reads the surface back (devices/surface.h). Queues are fixed
// rings, so running a script allocates nothing.
//
// It answers all of devices/platform.h without a screen: presents do
// nothing (the surface is read directly), the message box and the timed
// wake do nothing, the title and the clipboard are kept in `script`, and
// platform_exit throws ScriptedExit with the status, so that a test sees
// the end of the program and goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "devices/key_codes.h"

// Thrown when the program waits for input that the script did not queue, so
// that a test fails with a message instead of hanging.
struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown where the real program would end: carries the exit status.
struct ScriptedExit {
    int status;
};

constexpr size_t ScriptCapacity = 4096;

// Empties the queues, makes the display available and forgets presents.
void script_reset();

// The program as at its start: the device layer (no display, pointer
// hidden), script_reset, and the blocks, palette and editor state.
void reset_program();

// Whether display_open can open the display (true after script_reset).
void script_display_available(bool available);

// One pointer state for one poll: position, whether the left (and the right)
// button is held, and the modifier keys held (ModifierShift, ModifierCtrl).
void script_pointer(int16_t x, int16_t y, bool left, bool right = false, uint8_t modifiers = 0);

// A key pressed (or released) while no prompt waits. It arrives after the
// pointer states queued before it: the poll that takes the last of them
// (or a screen waiting inside a poll) takes the key, as on a desktop.
void script_command_key(int16_t code, uint8_t modifiers = 0, bool pressed = true);
size_t script_command_keys_left();

// Files dropped on the window, after the pointer states queued before:
// `count` files, the first at `paths[0]`.
void script_drop(const char* const* paths, int count);
size_t script_drops_left();

// The button (0 ...) chosen in the next message box that asks; -1: no box
// can be shown (the question goes to the terminal). Unanswered, a box is
// closed, which gives its last button.
void script_answer(int button);
// How many questions were asked in message boxes since the reset, and the
// last one: its title, its text and its buttons, a line each.
int script_questions();
const char* script_last_question();

// The desktop's clipboard: what the program wrote last, or what it will read
// (null: the clipboard holds no text).
void script_set_clipboard(const char* text);
const char* script_clipboard();

// The title the program gave its window last ("" before any).
const char* script_title();

// The wait the program last asked to have cut short (wake_within), in ms;
// 0 before any.
int32_t script_wake_within();

// Keys for read_key: a code 0..255 (devices/key_codes.h), or every byte of a
// text ("\r" is EnterKey).
void script_key(int16_t code);
void script_keys(const char* text);

// The desktop's close request (the window's close button), now or, with
// the second form, while a prompt waits: when the keys queued before it have
// been read.
void script_close_request();
void script_close_request_among_keys();
// The close request once the pointer states queued so far have been taken
// (the last of them by a poll, or by a screen that waits inside one).
void script_close_request_among_pointers();

size_t script_pointers_left();
size_t script_keys_left();

// How many times the program showed its picture, and whether the pointer
// was shown at the last present.
long script_presents();
bool script_pointer_shown();
