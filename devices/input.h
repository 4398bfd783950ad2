// The mouse and the keyboard, as the editor uses them. The pointer is read in
// pixels of the 640 x 480 screen; the keyboard gives one key code 0..255 at a
// time, a key without a character arriving as 0 followed by its scan code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/platform.h"

// The driver nests hide and show: each mouse_hide needs one mouse_show to
// undo it. The pointer starts hidden.
void mouse_hide();
void mouse_show();

// Takes the pointer's state for one poll and gives its position. Each call
// reads one new pointer state; mouse_left_pressed reports that same state.
void mouse_position(int16_t& x, int16_t& y);
// 1 while the left button is held down in the state that mouse_position read.
int16_t mouse_left_pressed();
// 1 while the right button is held down in that same state.
int16_t mouse_right_pressed();
// ModifierShift and ModifierCtrl held in that same state.
uint8_t mouse_modifiers();

// The next key pressed or released while no prompt waits; false when none.
bool take_command_key(CommandKey& key);

// The desktop's clipboard as text (see platform_read_clipboard), and writing it.
bool read_clipboard_text(char* text, size_t size);
void write_clipboard_text(const char* text);

// The next drop of files on the window; false when none waits.
bool take_dropped_files(DroppedFiles& drop);

// Asks `question` with `count` answers (the last: no, cancel) and returns
// the index of the one chosen. In a message box on the desktop; on standard
// error with the answer read from standard input when `on_terminal` (the
// user started the program there and reads it) or when no message box can
// be shown: the answers numbered, the number of one typed and Enter; an
// answer that is no number of one, or the end of the input, is the last.
int ask_with_buttons(const char* title, const char* question, const char* const* buttons, int count, bool on_terminal);

// The window's title.
void set_window_title(const char* title);

// The next wait for the pointer ends after at most `milliseconds` (0: no limit).
void wake_within(int32_t milliseconds);

// Waits for one key and returns its code 0..255, showing nothing.
int16_t read_key();
// As read_key, and the character is echoed at the console cursor.
int16_t read_key_echo();
// 97..122 (a..z) become 65..90 (A..Z); every other value comes back unchanged.
int16_t to_upper(int16_t code);

// Whether the pointer is on the screen now (the driver's nesting says shown).
bool pointer_visible();

// True once after the user asked the desktop to close the window (its close
// button, or a quit request); the request is held until it is taken.
bool take_close_request();
