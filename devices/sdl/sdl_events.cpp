// The pointer side of the event pump: mouse and window events become pointer
// samples for the polls, in the order the desktop reported them. The pump
// waits in the kernel when the button is up and nothing is pending.
#include <SDL.h>

#include <algorithm>

#include "devices/sdl/sdl_state.h"
#include "devices/sdl/sdl_timing.h"
#include "devices/surface.h"

// Pointer samples not yet given to a poll, oldest first.
static constexpr int SampleCapacity = 256;
static PointerSample samples[SampleCapacity];
static int sample_head = 0, sample_count = 0;

// How long a poll waits for news while the button is held, in milliseconds:
// long enough not to spin, short enough that a held button feels immediate.
static constexpr Uint32 HeldButtonWait = 3;

// Window coordinates (points) as a screen position, clamped to the screen.
static void map_pointer(int wx, int wy) {
    int px = int(float(wx) * sdl.pixel_ratio_x) - sdl.offset_x;
    int py = int(float(wy) * sdl.pixel_ratio_y) - sdl.offset_y;
    int x = px >= 0 ? px / sdl.scale : 0;
    int y = py >= 0 ? py / sdl.scale : 0;
    sdl.pointer.x = int16_t(std::clamp(x, 0, ScreenWidth - 1));
    sdl.pointer.y = int16_t(std::clamp(y, 0, ScreenHeight - 1));
}

void handle_window_event(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        window_resized();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
        sdl.repaint_all = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        sdl.close_requested = true;
        break;
    default:
        break;
    }
}

// Updates the pointer state from a mouse event; true when the event makes a
// pointer sample (any motion, a left press or release).
bool handle_mouse_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        map_pointer(e.motion.x, e.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT)
            return false;
        map_pointer(e.button.x, e.button.y);
        sdl.pointer.left = e.type == SDL_MOUSEBUTTONDOWN;
        return true;
    default:
        return false;
    }
}

static void push_sample(PointerSample s) {
    samples[(sample_head + sample_count) % SampleCapacity] = s;
    ++sample_count;
}

static PointerSample pop_sample() {
    timing_sample_given();
    PointerSample s = samples[sample_head];
    sample_head = (sample_head + 1) % SampleCapacity;
    --sample_count;
    return s;
}

// Handles one event on behalf of a poll. Keys are dropped: nothing waits
// for them. Returns false when pumping must stop for this poll (a left press
// was queued, so that what follows it stays for the prompt it may open).
static bool take_pointer_event(const SDL_Event& e) {
    timing_event_taken();
    switch (e.type) {
    case SDL_QUIT:
        sdl.close_requested = true;
        return true;
    case SDL_WINDOWEVENT:
        handle_window_event(e.window);
        return true;
    default:
        break;
    }
    if (!handle_mouse_event(e))
        return true;
    push_sample(sdl.pointer);
    timing_sample_queued(e, sdl.pointer, sample_count);
    bool press = e.type == SDL_MOUSEBUTTONDOWN;
    return !press && sample_count < SampleCapacity;
}

// Takes the events already pending, up to a left press or a full queue.
static void pump_pointer_events() {
    SDL_Event e;
    while (sample_count < SampleCapacity && SDL_PollEvent(&e)) {
        if (!take_pointer_event(e))
            return;
    }
}

PointerSample platform_next_pointer() {
    // A poll runs only when no prompt waits: keys are not kept for later.
    drop_pending_keys();
    platform_present();
    if (sample_count > 0)
        return pop_sample();
    if (!sdl.window)
        return sdl.pointer;

    pump_pointer_events();
    while (sample_count == 0 && !sdl.close_requested) {
        SDL_Event e;
        if (sdl.pointer.left) {
            // Held button: give the same state again soon, so the editor's
            // drag loop runs on without spinning.
            if (!SDL_WaitEventTimeout(&e, HeldButtonWait))
                break;
        } else if (!SDL_WaitEvent(&e)) {
            break;
        }
        if (take_pointer_event(e))
            pump_pointer_events();
        // A window event may want a repaint before the next wait.
        platform_present();
    }
    return sample_count > 0 ? pop_sample() : sdl.pointer;
}

bool platform_take_close_request() {
    bool requested = sdl.close_requested;
    sdl.close_requested = false;
    return requested;
}

