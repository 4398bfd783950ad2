// The real-window backend: one SDL window showing the surface at the largest
// whole scale that fits, centred on black, with the mouse and keyboard read
// from SDL's event queue.
//
// Pixels go to the window through its framebuffer (SDL_GetWindowSurface):
// only the changed screen area is converted and only the matching window
// rectangle is pushed, which on X11 is one shared-memory image copy. Where a
// video driver has no such framebuffer, a renderer with a streaming texture
// of the screen takes its place.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "devices/cp437.h"
#include "devices/frame.h"
#include "devices/platform.h"
#include "devices/surface.h"

#if __has_include("devices/text_screen_output.h")
#include "devices/text_screen_output.h"
#else
void write_text_screen(FILE* out, bool terminal);
#endif

// ---- state -----------------------------------------------------------------

static bool open_tried = false;
static bool open_result = false;
static SDL_Window* window = nullptr;

// The framebuffer path. `shadow` is an XRGB copy of the window, used only when
// the window's own pixel format is something else.
static SDL_Surface* window_surface = nullptr; // null: fetch again before drawing
static SDL_Surface* shadow = nullptr;

// The renderer path, used when the window has no framebuffer.
static SDL_Renderer* renderer = nullptr;
static SDL_Texture* texture = nullptr;

// Where the screen lies in the window's pixels, and how window coordinates
// (points) become those pixels.
static int scale = 1, offset_x = 0, offset_y = 0;
static float pixel_ratio_x = 1, pixel_ratio_y = 1;

static bool repaint_all = true; // the whole window must be drawn again

static bool pointer_wanted = false;  // what the mouse driver asked for
static bool pointer_applied = false; // what SDL was last told

static PointerSample pointer = {0, 0, false}; // the latest state from the events

// Pointer samples not yet given to a poll, oldest first.
static constexpr int SampleCapacity = 256;
static PointerSample samples[SampleCapacity];
static int sample_head = 0, sample_count = 0;

// Key codes not yet given to platform_wait_key (text input can bring several).
static constexpr int KeyCapacity = 64;
static int16_t keys[KeyCapacity];
static int key_head = 0, key_count = 0;

static bool close_requested = false;

// How long a poll waits for news while the button is held, in milliseconds:
// long enough not to spin, short enough that a held button feels immediate.
static constexpr Uint32 HeldButtonWait = 3;

// ---- layout ----------------------------------------------------------------

// The screen inside a window of w x h pixels: the largest whole factor that
// fits, centred (negative offsets crop a window smaller than the screen).
static void set_layout(int w, int h) {
    scale = std::max(1, std::min(w / ScreenWidth, h / ScreenHeight));
    offset_x = (w - ScreenWidth * scale) / 2;
    offset_y = (h - ScreenHeight * scale) / 2;
}

// Pixel size of the window's drawing area and its ratio to the window's size
// in points (above 1 on HiDPI desktops).
static void measure_window(int& pixel_w, int& pixel_h) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (renderer) {
        SDL_GetRendererOutputSize(renderer, &pixel_w, &pixel_h);
    } else {
#if SDL_VERSION_ATLEAST(2, 26, 0)
        SDL_GetWindowSizeInPixels(window, &pixel_w, &pixel_h);
#else
        SDL_GL_GetDrawableSize(window, &pixel_w, &pixel_h);
#endif
    }
    pixel_ratio_x = w > 0 ? float(pixel_w) / float(w) : 1.0f;
    pixel_ratio_y = h > 0 ? float(pixel_h) / float(h) : 1.0f;
}

static void window_resized() {
    int w = 0, h = 0;
    measure_window(w, h);
    set_layout(w, h);
    window_surface = nullptr;
    repaint_all = true;
}

// ---- opening ----------------------------------------------------------------

// The largest whole factor at which the window, with room for the desktop's
// frame and title bar, fits the usable part of the display.
static int start_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return 1;
    constexpr int FrameWidth = 16, FrameHeight = 64;
    int factor = std::min((usable.w - FrameWidth) / ScreenWidth, (usable.h - FrameHeight) / ScreenHeight);
    return std::max(factor, 1);
}

// The window's framebuffer, when it takes XRGB pixels or can be fed from an
// XRGB shadow copy.
static bool fetch_window_surface() {
    window_surface = SDL_GetWindowSurface(window);
    if (!window_surface)
        return false;
    set_layout(window_surface->w, window_surface->h);
    const SDL_PixelFormat* f = window_surface->format;
    bool xrgb = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    if (shadow && (xrgb || shadow->w != window_surface->w || shadow->h != window_surface->h)) {
        SDL_FreeSurface(shadow);
        shadow = nullptr;
    }
    if (!xrgb && !shadow) {
        shadow = SDL_CreateRGBSurfaceWithFormat(0, window_surface->w, window_surface->h, 32,
                                                SDL_PIXELFORMAT_RGB888);
        if (!shadow) {
            window_surface = nullptr;
            return false;
        }
    }
    return true;
}

static bool start_renderer() {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer)
        return false;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                ScreenWidth, ScreenHeight);
    if (!texture) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return false;
    }
    return true;
}

// Unless the user names a video driver, only drivers that show a real
// display are tried: SDL would otherwise fall back to its off-screen driver
// and "open" a window nobody sees. Wayland is left out where it cannot be
// reached, so that its client library prints no complaint.
static void choose_video_drivers() {
    if (std::getenv("SDL_VIDEODRIVER"))
        return;
    bool wayland = std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
}

bool platform_open_display() {
    if (open_tried)
        return open_result;
    open_tried = true;

    // Ctrl+C in the terminal ends the program as usual instead of becoming a
    // quit event; closing the window is a request the editor answers itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window's framebuffer straight from memory (X11: shared-memory images)
    // rather than through a GPU texture: fewer copies for a picture that
    // changes a little at a time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    choose_video_drivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;

    int factor = start_scale();
    window = SDL_CreateWindow("Tamsel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              ScreenWidth * factor, ScreenHeight * factor,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        SDL_Quit();
        return false;
    }
    if (!fetch_window_surface() && !start_renderer()) {
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return false;
    }
    int w = 0, h = 0;
    measure_window(w, h);
    set_layout(w, h);
    repaint_all = true;

    SDL_ShowCursor(SDL_DISABLE); // the mouse driver starts with the pointer hidden
    pointer_applied = false;
    SDL_StartTextInput();
    open_result = true;
    return true;
}

// ---- presenting ---------------------------------------------------------------

static DirtyRect whole_screen() { return {0, 0, ScreenWidth - 1, ScreenHeight - 1}; }

// The window pixels that screen area `area` covers, inside a w x h window.
static SDL_Rect window_rect(DirtyRect area, int w, int h) {
    int x1 = std::max(offset_x + area.x1 * scale, 0);
    int y1 = std::max(offset_y + area.y1 * scale, 0);
    int x2 = std::min(offset_x + (area.x2 + 1) * scale, w);
    int y2 = std::min(offset_y + (area.y2 + 1) * scale, h);
    return {x1, y1, std::max(x2 - x1, 0), std::max(y2 - y1, 0)};
}

// False when nothing could be drawn; the next present then draws everything.
static bool present_framebuffer(DirtyRect area, bool full) {
    if (!window_surface && !fetch_window_surface())
        return false;
    SDL_Surface* target = shadow ? shadow : window_surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return false;
    if (full)
        SDL_FillRect(target, nullptr, 0);
    FrameTarget frame = {static_cast<uint32_t*>(target->pixels), target->pitch / 4, target->w, target->h,
                         scale, offset_x, offset_y};
    frame_convert(surface, frame, area);
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);

    SDL_Rect rect = full ? SDL_Rect{0, 0, target->w, target->h} : window_rect(area, target->w, target->h);
    if (rect.w == 0 || rect.h == 0)
        return true;
    if (shadow)
        SDL_BlitSurface(shadow, &rect, window_surface, &rect);
    if (SDL_UpdateWindowSurfaceRects(window, &rect, 1) != 0) {
        // The window changed size before its event came: fetch its new surface.
        window_surface = nullptr;
        return false;
    }
    return true;
}

static bool present_renderer(DirtyRect area) {
    // Rows y1..y2 of the texture, whole width; the locked pixels start at row y1.
    SDL_Rect rows = {0, area.y1, ScreenWidth, area.y2 - area.y1 + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &rows, &pixels, &pitch) != 0)
        return false;
    FrameTarget frame = {static_cast<uint32_t*>(pixels), pitch / 4, ScreenWidth, rows.h, 1, 0, -area.y1};
    frame_convert(surface, frame, area);
    SDL_UnlockTexture(texture);

    SDL_Rect place = {offset_x, offset_y, ScreenWidth * scale, ScreenHeight * scale};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &place);
    SDL_RenderPresent(renderer);
    return true;
}

static void apply_pointer_visibility() {
    if (pointer_wanted == pointer_applied)
        return;
    SDL_ShowCursor(pointer_wanted ? SDL_ENABLE : SDL_DISABLE);
    pointer_applied = pointer_wanted;
}

void platform_present() {
    if (!window)
        return;
    apply_pointer_visibility();

    // Only the graphics picture is shown; the text screen goes to standard
    // output when the program ends.
    if (surface.mode != DisplayMode::Graphics)
        return;
    bool full = repaint_all || surface.palette_changed;
    DirtyRect area = full ? whole_screen() : surface.dirty;
    if (area.x1 > area.x2 || area.y1 > area.y2)
        return;
    area.x1 = std::max<int16_t>(area.x1, 0);
    area.y1 = std::max<int16_t>(area.y1, 0);
    area.x2 = std::min<int16_t>(area.x2, ScreenWidth - 1);
    area.y2 = std::min<int16_t>(area.y2, ScreenHeight - 1);

    repaint_all = !(renderer ? present_renderer(area) : present_framebuffer(area, full));
    surface_mark_presented();
}

void platform_pointer_visible(bool visible) { pointer_wanted = visible; }

// ---- events -------------------------------------------------------------------

// Window coordinates (points) as a screen position, clamped to the screen.
static void map_pointer(int wx, int wy) {
    int px = int(float(wx) * pixel_ratio_x) - offset_x;
    int py = int(float(wy) * pixel_ratio_y) - offset_y;
    int x = px >= 0 ? px / scale : 0;
    int y = py >= 0 ? py / scale : 0;
    pointer.x = int16_t(std::clamp(x, 0, ScreenWidth - 1));
    pointer.y = int16_t(std::clamp(y, 0, ScreenHeight - 1));
}

static void handle_window_event(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        window_resized();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
        repaint_all = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        close_requested = true;
        break;
    default:
        break;
    }
}

// Updates the pointer state from a mouse event; true when the event makes a
// pointer sample (any motion, a left press or release).
static bool handle_mouse_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        map_pointer(e.motion.x, e.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT)
            return false;
        map_pointer(e.button.x, e.button.y);
        pointer.left = e.type == SDL_MOUSEBUTTONDOWN;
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
    PointerSample s = samples[sample_head];
    sample_head = (sample_head + 1) % SampleCapacity;
    --sample_count;
    return s;
}

// Handles one event on behalf of a poll. Keys are dropped: nothing waits
// for them. Returns false when pumping must stop for this poll (a left press
// was queued, so that what follows it stays for the prompt it may open).
static bool take_pointer_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        close_requested = true;
        return true;
    case SDL_WINDOWEVENT:
        handle_window_event(e.window);
        return true;
    default:
        break;
    }
    if (!handle_mouse_event(e))
        return true;
    push_sample(pointer);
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
    platform_present();
    if (sample_count > 0)
        return pop_sample();
    if (!window)
        return pointer;

    pump_pointer_events();
    while (sample_count == 0 && !close_requested) {
        SDL_Event e;
        if (pointer.left) {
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
    return sample_count > 0 ? pop_sample() : pointer;
}

// ---- keyboard -----------------------------------------------------------------

static void push_key(int16_t code) {
    if (key_count == KeyCapacity)
        return;
    keys[(key_head + key_count) % KeyCapacity] = code;
    ++key_count;
}

static int16_t pop_key() {
    int16_t code = keys[key_head];
    key_head = (key_head + 1) % KeyCapacity;
    --key_count;
    return code;
}

// UTF-8 text as code page 437 keys; characters the code page lacks are dropped.
static void push_text(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        uint32_t cp;
        int more;
        if (*s < 0x80) { cp = *s; more = 0; }
        else if ((*s & 0xE0) == 0xC0) { cp = *s & 0x1F; more = 1; }
        else if ((*s & 0xF0) == 0xE0) { cp = *s & 0x0F; more = 2; }
        else if ((*s & 0xF8) == 0xF0) { cp = *s & 0x07; more = 3; }
        else { ++s; continue; } // stray continuation byte
        ++s;
        bool whole = true;
        for (int i = 0; i < more; ++i) {
            if ((*s & 0xC0) != 0x80) { whole = false; break; }
            cp = cp << 6 | (*s & 0x3F);
            ++s;
        }
        if (!whole)
            continue;
        if (cp >= 32 && cp <= 126) {
            push_key(int16_t(cp));
        } else if (cp >= 128) {
            int code = unicode_to_cp437(cp);
            if (code >= 0)
                push_key(int16_t(code));
        }
    }
}

// The PC scan code of a key without a character, or 0.
static int16_t scan_code(SDL_Keycode key, Uint16 mod) {
    switch (key) {
    case SDLK_UP: return 72;
    case SDLK_DOWN: return 80;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_HOME: return 71;
    case SDLK_END: return 79;
    case SDLK_PAGEUP: return 73;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10)
        return int16_t(59 + (key - SDLK_F1));
    // With Num Lock off the keypad's digits are the cursor keys (with it on
    // they arrive as text).
    if (!(mod & KMOD_NUM)) {
        switch (key) {
        case SDLK_KP_8: return 72;
        case SDLK_KP_2: return 80;
        case SDLK_KP_4: return 75;
        case SDLK_KP_6: return 77;
        case SDLK_KP_7: return 71;
        case SDLK_KP_1: return 79;
        case SDLK_KP_9: return 73;
        case SDLK_KP_3: return 81;
        case SDLK_KP_0: return 82;
        case SDLK_KP_PERIOD: return 83;
        default: break;
        }
    }
    return 0;
}

static void push_key_down(const SDL_KeyboardEvent& e) {
    switch (e.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: push_key(13); return;
    case SDLK_BACKSPACE: push_key(8); return;
    case SDLK_TAB: push_key(9); return;
    case SDLK_ESCAPE: push_key(27); return;
    default: break;
    }
    // Keys with a character come again as text input and are taken there.
    int16_t scan = scan_code(e.keysym.sym, e.keysym.mod);
    if (scan != 0 && key_count + 2 <= KeyCapacity) {
        push_key(0);
        push_key(scan);
    }
}

int16_t platform_wait_key() {
    if (key_count > 0)
        return pop_key();
    if (!window)
        return 27;

    platform_present();
    while (key_count == 0) {
        SDL_Event e;
        if (!SDL_WaitEvent(&e))
            return 27; // the event queue is gone: as if the prompt were left
        switch (e.type) {
        case SDL_TEXTINPUT: push_text(e.text.text); break;
        case SDL_KEYDOWN: push_key_down(e.key); break;
        case SDL_QUIT: close_requested = true; break;
        case SDL_WINDOWEVENT: handle_window_event(e.window); break;
        default: handle_mouse_event(e); break;
        }
        platform_present();
    }
    return pop_key();
}

bool platform_take_close_request() {
    bool requested = close_requested;
    close_requested = false;
    return requested;
}

// ---- the end --------------------------------------------------------------------

void platform_exit(int status) {
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (shadow)
        SDL_FreeSurface(shadow);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
    if (surface.mode == DisplayMode::Text)
        write_text_screen(stdout, isatty(1));
    std::fflush(stdout);
    std::exit(status);
}
