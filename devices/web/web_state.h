// State of the browser backend shared by its files. Most of what the page
// knows (the canvas, the queued pointer states and keys) lives on its side,
// in Module.device; this is what the C++ side keeps.
#pragma once

struct WebState {
    bool open_tried = false;      // platform_open_display ran
    bool opened = false;          // the canvas is the display
    bool repaint_all = true;      // the whole canvas must be pushed again
    bool pointer_wanted = false;  // pointer visibility the mouse driver asked for
    bool pointer_applied = false; // pointer visibility the page was last told
    bool ended = false;           // platform_exit ran: nothing is shown any more
};

extern WebState web;

// web_input.cpp: the page starts sending pointer and key events.
void start_page_input();

// web_input.cpp: returns to the browser until an event the program waits
// for arrives or, unless NoTimeout, `timeout_ms` milliseconds have passed.
constexpr int NoTimeout = -1;
void wait_for_page(int timeout_ms);
