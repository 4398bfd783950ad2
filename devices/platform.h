// What a backend provides to the device layer. Exactly one backend is linked
// into a program: devices/sdl/ for the real window, devices/web/ for the web
// page, devices/scripted/ for the tests. The rest of devices/ is shared and
// calls only these.
#pragma once

#include <cstddef>
#include <cstdint>

// Modifier keys held, as bits of PointerSample::modifiers and CommandKey::modifiers.
enum : uint8_t { ModifierShift = 1, ModifierCtrl = 2 };

struct PointerSample {
    int16_t x, y;          // 0..639, 0..479
    bool left;             // left button held
    bool right = false;    // right button held (off the screen's picture: up, as the left)
    uint8_t modifiers = 0; // Shift and Ctrl held at that moment
};

// The code of a key without a character among the command keys: this plus
// its PC scan code (the arrows, Delete, F1; and Escape, Backspace, Tab,
// Enter and Space, which have a character only for a prompt).
constexpr int16_t CommandKeyExtended = 256;

// A key pressed or released while no prompt waits. Keys typed while a prompt
// waits go to the prompt (platform_wait_key) and never come here.
struct CommandKey {
    int16_t code;      // a letter 'a'..'z' in lower case whatever Shift says, a digit, or
                       // CommandKeyExtended + scan code; other keys are not reported
    uint8_t modifiers; // Shift and Ctrl held with it
    bool pressed;      // true: pressed (the desktop's key repeat comes as more presses); false: released
};

// Opens the window on the first call; false when no display can be used.
bool platform_open_display();

// Why platform_open_display returned false, as one line without a newline
// (the backend's own reason, such as SDL's error text); empty while it has
// not failed.
const char* platform_display_error();

// Shows `text` in a message box titled `title` on the desktop and waits until
// the user closes it; works before (and without) platform_open_display. Does
// nothing where the backend has no desktop or no display can be reached.
void platform_show_message(const char* title, const char* text);

// Asks `question` in a message box titled `title` with `count` buttons
// (from the left: buttons[0], Enter's, ... buttons[count - 1], the one that
// Escape and closing the box give) and waits for the answer; works before
// (and without) platform_open_display. The index of the button chosen, or -1
// when no message box can be shown here (no desktop, the Linux console).
int platform_ask_in_message_box(const char* title, const char* question, const char* const* buttons, int count);

// Files dropped on the window (or the page's canvas): the number of files of
// one drop and the first one's path (the page's: in its folder).
constexpr size_t DroppedPathSize = 4096;
struct DroppedFiles {
    int count;                   // files dropped together; 0: none
    char first[DroppedPathSize]; // the first one's path, UTF-8; empty when it did not fit
};

// The next drop that has ended, in the order the desktop reported them;
// false when none waits. platform_next_pointer stops waiting when one
// arrives, as for a command key.
bool platform_take_dropped_files(DroppedFiles& drop);

// Shows on the desktop whatever changed on the surface since the last call.
void platform_present();

// The nesting count of the pointer changed whether it is shown.
void platform_pointer_visible(bool visible);

// The pointer's state for the next poll. Returns the positions the desktop
// reported in order (when the editor falls behind, consecutive motions with
// the same button state may merge into the latest); waits when nothing is
// pending and the button is up. Off the screen's picture the position is
// the nearest screen edge and the button is reported up.
PointerSample platform_next_pointer();

// The next command key, in the order the desktop reported them; false when
// none waits. platform_next_pointer stops waiting when one arrives (it then
// gives the pointer's state again), so that a poll takes it at once.
bool platform_take_command_key(CommandKey& key);

// The desktop's clipboard as text: at most size - 1 bytes and a NUL into
// `text`; false when it holds no text (or the text does not fit).
bool platform_read_clipboard(char* text, size_t size);
// Puts `text` on the desktop's clipboard.
void platform_write_clipboard(const char* text);

// The window's title (the page's title in a browser), UTF-8.
void platform_set_title(const char* title);

// The next platform_next_pointer that would wait gives the pointer's state
// again after at most `milliseconds`; 0 or less: it waits for news as usual.
// For work the editor does later on its own (keeping a recovery copy).
void platform_wake_within(int32_t milliseconds);

// Waits for the next key code 0..255 (a key without a character: 0, then its
// scan code at the next call).
int16_t platform_wait_key();

// True once after a close request of the desktop.
bool platform_take_close_request();

// Ends the process: the window closes, the text screen (when the display is
// in text mode) is written to standard output, the status is returned.
[[noreturn]] void platform_exit(int status);
