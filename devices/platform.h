// What a backend provides to the device layer. Exactly one backend is linked
// into a program: devices/sdl/ for the real window, devices/web/ for the web
// page, devices/scripted/ for the tests. The rest of devices/ is shared and
// calls only these.
#pragma once

#include <cstdint>

struct PointerSample {
    int16_t x, y; // 0..639, 0..479
    bool left;    // left button held
};

// Opens the window on the first call; false when no display can be used.
bool platform_open_display();

// Why platform_open_display returned false, as one line without a newline
// (the backend's own reason, such as SDL's error text); empty while it has
// not failed.
const char* platform_display_error();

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

// Waits for the next key code 0..255 (a key without a character: 0, then its
// scan code at the next call).
int16_t platform_wait_key();

// True once after a close request of the desktop.
bool platform_take_close_request();

// Ends the process: the window closes, the text screen (when the display is
// in text mode) is written to standard output, the status is returned.
[[noreturn]] void platform_exit(int status);
