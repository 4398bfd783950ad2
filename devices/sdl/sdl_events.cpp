// The pointer side of the event pump: mouse and window events become pointer
// samples for the polls, in the order the desktop reported them. The pump
// waits in the kernel when the button is up and nothing is pending.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "devices/sdl/sdl_state.h"
#include "devices/sdl/sdl_timing.h"
#include "devices/surface.h"

// From this many samples waiting on, a motion replaces the motion queued
// just before it when both report the same button state: each poll reads
// the pointer as it is then, so a backlog of places would only make the
// editor trail behind the mouse while the queue (and SDL's behind it)
// grows without bound. Below it every place is kept, so that an ordinary
// drag paints every cell it crosses.
static constexpr size_t MergeFrom = 64;

// While samples wait, the editor is behind the mouse and what it drew is
// shown once it has caught up, or at the latest this many milliseconds after
// the last present. Each present waits for the X server, which meanwhile
// reads everything it has sent so far into Xlib's own queue (memory Xlib
// never gives back, and SDL's queue behind it drops events when full): a
// present per sample would let a flood pile up there while the server keeps
// the program waiting.
static constexpr Uint32 LongestUnshown = 20;

static void present() {
    platform_present();
    sdl.last_present = SDL_GetTicks();
}

// sdl.motions_queued counts the motion events SDL has queued since the pump
// last emptied its queue. From FloodMotions on, the ones still queued are
// dropped as each new one comes: a present can keep the program waiting on
// the X server while the server goes on sending, and SDL's queue, once full
// (64k events), drops whatever comes next, a click included. A press or release carries its own place,
// so only the places in between are lost.
static constexpr int FloodMotions = 1024;

static int SDLCALL filter_event(void*, SDL_Event* e) {
    if (e->type == SDL_MOUSEMOTION && ++sdl.motions_queued >= FloodMotions) {
        SDL_FlushEvent(SDL_MOUSEMOTION);
        sdl.motions_queued = 1;
    }
    return 1;
}

void start_event_filter() { SDL_SetEventFilter(filter_event, nullptr); }

// How long a poll waits for news while the button is held, in milliseconds:
// long enough not to spin, short enough that a held button feels immediate.
static constexpr Uint32 HeldButtonWait = 3;

// Window coordinates (points) as a screen position. Outside the picture the
// position is clamped to the nearest screen edge, which keeps every position
// on the 640 x 480 screen, and the button counts as up there: the picture
// ends at its edge, so a click in the border or a drag beyond it reaches
// nothing on the screen, and a drag goes on when it comes back with the
// button still held.
static void map_pointer(int wx, int wy) {
    int px = int(std::floor(float(wx) * sdl.pixel_ratio_x)) - sdl.offset_x;
    int py = int(std::floor(float(wy) * sdl.pixel_ratio_y)) - sdl.offset_y;
    int x = px >= 0 ? px / sdl.scale : -1;
    int y = py >= 0 ? py / sdl.scale : -1;
    sdl.over_screen = x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
    sdl.pointer.x = int16_t(std::clamp(x, 0, ScreenWidth - 1));
    sdl.pointer.y = int16_t(std::clamp(y, 0, ScreenHeight - 1));
    sdl.pointer.left = sdl.button_held && sdl.over_screen;
    sdl.pointer.right = sdl.right_held && sdl.over_screen;
    sdl.pointer.modifiers = sdl.modifiers;
}

void handle_window_event(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: window_resized(); break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED: sdl.repaint_all = true; break;
    case SDL_WINDOWEVENT_CLOSE: sdl.close_requested = true; break;
    default: break;
    }
}

// Updates the pointer state from a mouse event; true when the event makes a
// pointer sample (any motion, a left press or release).
bool handle_mouse_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION: map_pointer(e.motion.x, e.motion.y); return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
            sdl.button_held = e.type == SDL_MOUSEBUTTONDOWN;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            sdl.right_held = e.type == SDL_MOUSEBUTTONDOWN;
        else
            return false;
        map_pointer(e.button.x, e.button.y);
        return true;
    default: return false;
    }
}

// Queues the sample of an event; a motion may merge with the motion queued
// just before it (see MergeFrom).
static void push_sample(PointerSample s, bool motion, bool press) {
    if (motion && sdl.newest_is_motion && sdl.samples.count >= MergeFrom) {
        PointerSample& newest = sdl.samples.newest().sample;
        if (newest.left == s.left && newest.right == s.right && newest.modifiers == s.modifiers) {
            newest = s;
            return;
        }
    }
    sdl.samples.push({s, press});
    sdl.queued_presses += press;
    sdl.newest_is_motion = motion;
}

static PointerSample pop_sample() {
    timing_sample_given();
    QueuedSample queued = sdl.samples.pop();
    sdl.queued_presses -= queued.press;
    if (sdl.samples.empty()) sdl.newest_is_motion = false;
    return queued.sample;
}

// Handles one event on behalf of a poll. Keys go to the command keys (no
// prompt waits for them); text input is dropped. Returns false when pumping must stop for this poll (a left press
// was queued, so that what follows it stays for the prompt it may open).
static bool take_pointer_event(const SDL_Event& e) {
    timing_event_taken();
    switch (e.type) {
    case SDL_QUIT: sdl.close_requested = true; return true;
    case SDL_WINDOWEVENT: handle_window_event(e.window); return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        note_key_modifiers(e.key);
        push_command_key(e.key);
        return true;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: take_drop_event(e); return true;
    default: break;
    }
    if (!handle_mouse_event(e)) return true;
    // Only a left press may open a prompt that the events after it are for.
    bool press = e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT;
    push_sample(sdl.pointer, e.type == SDL_MOUSEMOTION, press);
    timing_sample_queued(e, sdl.pointer, int(sdl.samples.count));
    return !press && !sdl.samples.full();
}

// Takes the events already pending, up to a left press or a full queue.
// The desktop's news is fetched once, then SDL's queue is read without
// fetching again for every event: a flood of motion costs a copy per event
// rather than a trip to the desktop.
static void pump_pointer_events() {
    SDL_PumpEvents();
    SDL_Event e;
    while (!sdl.samples.full()) {
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
            sdl.motions_queued = 0;
            return;
        }
        if (!take_pointer_event(e)) return;
    }
}

PointerSample platform_next_pointer() {
    // A poll runs only when no prompt waits: keys are not kept for later.
    drop_pending_keys();
    if (sdl.samples.empty() || SDL_TICKS_PASSED(SDL_GetTicks(), sdl.last_present + LongestUnshown)) present();
    if (!sdl.window) return sdl.pointer;

    // What the desktop sent meanwhile is taken at every poll, not only once
    // the queue is empty, so that a flood of motion is merged as it comes
    // rather than left to pile up in Xlib's and SDL's queues.
    if (sdl.queued_presses == 0) pump_pointer_events();
    Uint32 wait_started = SDL_GetTicks();
    while (sdl.samples.empty() && !sdl.close_requested && !command_keys_waiting() && !drops_waiting()) {
        SDL_Event e;
        if (sdl.pointer.left) {
            // Held button: give the same state again soon, so the editor's
            // drag loop runs on without spinning.
            if (!SDL_WaitEventTimeout(&e, HeldButtonWait)) break;
        } else if (sdl.wake_within > 0) {
            // Work of the editor's own is due: wait no longer than it asked.
            Uint32 waited = SDL_GetTicks() - wait_started;
            if (waited >= sdl.wake_within || !SDL_WaitEventTimeout(&e, int(sdl.wake_within - waited))) break;
        } else if (!SDL_WaitEvent(&e)) {
            break;
        }
        if (take_pointer_event(e)) pump_pointer_events();
        // A window event may want a repaint before the next wait.
        present();
    }
    sdl.wake_within = 0; // asked of one wait only
    return sdl.samples.empty() ? sdl.pointer : pop_sample();
}

bool platform_take_close_request() {
    bool requested = sdl.close_requested;
    sdl.close_requested = false;
    return requested;
}
