// State of the browser backend, all of it in one struct, and what the
// backend's C++ files share. What the page knows (the canvas, the queued
// pointer states and keys) lives on its side, in Module.device; this is
// what the C++ side keeps.
//
// The backend answers devices/platform.h in the page: the canvas as the
// display (web_display.cpp), the pointer, keys and waits (web_input.cpp),
// the clipboard and title (web_desktop.cpp) and the folder in IndexedDB
// (web_folder.cpp). It leaves out what a page cannot do: it shows no
// message box (platform_show_message does nothing: the page says such
// things beside the canvas), it has no close request (leaving the page asks
// the browser's own question while there are unsaved changes), and
// platform_exit parks the program instead of ending a process: the farewell
// stays on the canvas until the page is left or started again.
#pragma once

#include <cstdint>

#include "devices/surface.h"

struct WebState {
    bool open_tried = false;      // platform_open_display ran
    bool opened = false;          // the canvas is the display
    bool repaint_all = true;      // the whole canvas must be pushed again
    bool pointer_wanted = false;  // pointer visibility the mouse driver asked for
    bool pointer_applied = false; // pointer visibility the page was last told
    bool ended = false;           // platform_exit ran: nothing is shown any more
    int32_t wake_within = 0;      // the next pointer wait ends after this many ms (0: no limit)
    // Canvas pixels as the 2D context takes them: the bytes red, green,
    // blue, alpha, which a little-endian word holds as 0xAABBGGRR. Big
    // enough for the graphics screen and the text screen; the page's
    // picture is a view of it.
    uint32_t canvas_pixels[ScreenHeight][ScreenWidth] = {};
};

extern WebState web;

// The keys as the page hands them over (web_input.js turns the browser's
// key values into these): a character as its Unicode code point, the
// control keys as the desktop's codes, and a key without a character as 0
// followed by KeyScanCode plus its PC scan code.
constexpr int KeyEnter = 13;
constexpr int KeyScanCode = 0x1000000;

// How many pointer states, or keys, the page queues at most.
constexpr int PageQueueLength = 64;

// web_input.cpp: the page starts sending pointer and key events.
void start_page_input();

// web_input.cpp: returns to the browser until an event the program waits
// for arrives or, unless NoTimeout, `timeout_ms` milliseconds have passed.
constexpr int NoTimeout = -1;
void wait_for_page(int timeout_ms);
