// State of the real-window backend, shared by its files: the window and
// what it is drawn through, where the screen lies in it, and what the event
// pump has learnt. Only devices/sdl/ includes this.
//
// The backend answers all of devices/platform.h on the desktop (Linux and
// Windows): the display in a window at a whole scale (sdl_window.cpp), the
// presents (sdl_present.cpp), the pointer and window events
// (sdl_events.cpp), dropped files (sdl_drops.cpp), the prompt's keys (sdl_keyboard.cpp), the command keys,
// clipboard and title (sdl_desktop.cpp), the message box (sdl_message.cpp)
// and the drivers a system may try (sdl_system_*.cpp). It leaves out the
// middle button and the wheel, which the editor has no use for.
#pragma once

#include <SDL.h>

#include "devices/platform.h"
#include "devices/ring.h"

// Pointer samples waiting for a poll, and key codes waiting for a prompt
// (text input can bring several at once).
constexpr size_t SampleCapacity = 256;
constexpr size_t KeyCapacity = 64;

// A pointer sample as it waits, with whether a left press made it.
struct QueuedSample {
    PointerSample sample;
    bool press;
};

struct SdlState {
    bool open_tried = false;                    // platform_open_display ran once; its answer stands
    bool open_result = false;                   // that answer: the window is open
    char display_error[256] = "";               // why the window could not be opened (SDL's reason); empty otherwise
    SDL_Window* window = nullptr;               // null until opened, or when opening failed
    SDL_Surface* window_surface = nullptr;      // the window's framebuffer; null: fetch again before drawing
    SDL_Surface* shadow = nullptr;              // XRGB copy of the window, only when its own format differs
    SDL_Renderer* renderer = nullptr;           // only when the window has no framebuffer
    SDL_Texture* texture = nullptr;             // the screen as a streaming texture of the renderer
    int scale = 1;                              // window pixels per screen pixel
    int offset_x = 0, offset_y = 0;             // the screen's top-left corner in window pixels
    float pixel_ratio_x = 1, pixel_ratio_y = 1; // window pixels per window point (HiDPI: above 1)
    bool repaint_all = true;                    // the whole window must be drawn again
    bool pointer_wanted = false;                // pointer visibility the mouse driver asked for
    bool pointer_applied = false;               // pointer visibility SDL was last told
    PointerSample pointer = {0, 0, false};      // the latest pointer state from the events, as a poll sees it
    bool button_held = false;                   // the left button is down, wherever the pointer is
    bool right_held = false;                    // the right button is down, wherever the pointer is
    bool over_screen = false;                   // the pointer is over the screen's picture in the window
    uint8_t modifiers = 0;                      // Shift and Ctrl as the key events taken so far leave them
    bool close_requested = false;               // the desktop asked to close; not yet taken
    char title[256] = "Tamsel";                 // the window's title, kept for when the window opens
    Uint32 wake_within = 0;                     // a pointer wait ends after this many ms; 0: no limit

    Ring<QueuedSample, SampleCapacity> samples; // pointer samples not yet given to a poll, oldest first
    int queued_presses = 0;                     // left presses among them: while one waits, later events stay
                                                // in SDL's queue for the prompt the press may open
    bool newest_is_motion = false;              // the newest queued sample came from a motion and may merge
    Uint32 last_present = 0;                    // SDL ticks of the last present made by the pointer pump
    int motions_queued = 0;                     // motion events SDL queued since the pump last emptied its queue
    Ring<int16_t, KeyCapacity> keys;            // key codes not yet given to platform_wait_key
    Ring<CommandKey, KeyCapacity> command_keys; // keys pressed or released while no prompt waited, not yet taken
    DroppedFiles drop = {};                     // the drop whose files are arriving (sdl_drops.cpp)
    bool drop_open = false;                     // `drop` has begun and not yet been queued
    bool drop_began = false;                    // SDL said SDL_DROPBEGIN for it and will say SDL_DROPCOMPLETE
    Ring<DroppedFiles, 4> drops;                // drops ended, not yet taken by a poll
};

extern SdlState sdl;

// sdl_window.cpp: the window's size changed; measures it and lays the screen out again.
void window_resized();
// sdl_window.cpp: the window's framebuffer (and shadow copy), false when it has none.
bool fetch_window_surface();

// sdl_events.cpp: updates the state from a window event.
void handle_window_event(const SDL_WindowEvent& e);
// sdl_events.cpp: updates the pointer from a mouse event; true when it makes a
// pointer sample (any motion, a left press or release). Outside the picture
// (the black border, or beyond the window while the button is held) the
// pointer rests on the nearest screen edge with its button reported up.
bool handle_mouse_event(const SDL_Event& e);

// sdl_events.cpp: keeps SDL's queue from filling up under a flood of motion.
void start_event_filter();

// sdl_keyboard.cpp: the PC scan code of a key without a character, or 0.
int16_t pc_scan_code(SDL_Keycode key, Uint16 mod);

// sdl_desktop.cpp: Shift and Ctrl of SDL's modifier state as ModifierShift, ModifierCtrl.
uint8_t sdl_modifiers(Uint16 mod);
// sdl_desktop.cpp: Shift and Ctrl as the key event leaves them, for the pointer
// samples that follow it; every key event taken (a prompt's too) passes here.
void note_key_modifiers(const SDL_KeyboardEvent& e);
// sdl_desktop.cpp: queues a key pressed or released while no prompt waits, when
// it is one of the command keys (letters, digits, the keys with a scan code).
void push_command_key(const SDL_KeyboardEvent& e);
// sdl_desktop.cpp: whether a command key waits for a poll.
bool command_keys_waiting();

// sdl_drops.cpp: gathers the files of a drop from SDL's drop events; whether
// a drop waits for a poll.
void take_drop_event(const SDL_Event& e);
bool drops_waiting();

// sdl_keyboard.cpp: forgets the key codes a prompt left unread (the scan code
// after the 0 of a key without a character, the rest of a text event): they
// belong to a prompt that has ended.
void drop_pending_keys();

// The system's own part of the backend (sdl_system_posix.cpp,
// sdl_system_windows.cpp):
// - the video drivers SDL may try, unless the user names one;
void choose_video_drivers();
// - the console the program runs in: closing it (Windows) is a close request;
void watch_console();
// - the farewell of a program that has no console to write it to (Windows,
//   started from Explorer): shown in the window until a key or a click, and
//   the status is then 0. Elsewhere the status as it is.
int keep_farewell_on_screen(int status);
