// The real window: opening it at the largest whole scale that fits the
// desktop, laying the 640 x 480 screen out inside it, and closing it at the
// end of the program.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "devices/console.h"
#include "devices/sdl/sdl_state.h"
#include "devices/sdl/sdl_timing.h"
#include "devices/surface.h"
#include "devices/text_screen_output.h"

SdlState sdl;

// The screen inside a window of w x h pixels: the largest whole factor that
// fits, centred (negative offsets crop a window smaller than the screen).
static void set_layout(int w, int h) {
    sdl.scale = std::max(1, std::min(w / ScreenWidth, h / ScreenHeight));
    sdl.offset_x = (w - ScreenWidth * sdl.scale) / 2;
    sdl.offset_y = (h - ScreenHeight * sdl.scale) / 2;
}

// Pixel size of the window's drawing area and its ratio to the window's size
// in points (above 1 on HiDPI desktops).
static void measure_window(int& pixel_w, int& pixel_h) {
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl.window, &w, &h);
    if (sdl.renderer) {
        SDL_GetRendererOutputSize(sdl.renderer, &pixel_w, &pixel_h);
    } else {
#if SDL_VERSION_ATLEAST(2, 26, 0)
        SDL_GetWindowSizeInPixels(sdl.window, &pixel_w, &pixel_h);
#else
        SDL_GL_GetDrawableSize(sdl.window, &pixel_w, &pixel_h);
#endif
    }
    sdl.pixel_ratio_x = w > 0 ? float(pixel_w) / float(w) : 1.0f;
    sdl.pixel_ratio_y = h > 0 ? float(pixel_h) / float(h) : 1.0f;
}

void window_resized() {
    int w = 0, h = 0;
    measure_window(w, h);
    set_layout(w, h);
    sdl.window_surface = nullptr;
    sdl.repaint_all = true;
}

// The largest whole factor at which the window, with room for the desktop's
// frame and title bar, fits the usable part of the display.
static int start_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    constexpr int FrameWidth = 16, FrameHeight = 64;
    int factor = std::min((usable.w - FrameWidth) / ScreenWidth, (usable.h - FrameHeight) / ScreenHeight);
    return std::max(factor, 1);
}

// The window's framebuffer, when it takes XRGB pixels or can be fed from an
// XRGB shadow copy.
bool fetch_window_surface() {
    sdl.window_surface = SDL_GetWindowSurface(sdl.window);
    if (!sdl.window_surface) return false;
    set_layout(sdl.window_surface->w, sdl.window_surface->h);
    const SDL_PixelFormat* f = sdl.window_surface->format;
    bool xrgb = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    if (sdl.shadow && (xrgb || sdl.shadow->w != sdl.window_surface->w || sdl.shadow->h != sdl.window_surface->h)) {
        SDL_FreeSurface(sdl.shadow);
        sdl.shadow = nullptr;
    }
    if (!xrgb && !sdl.shadow) {
        sdl.shadow = SDL_CreateRGBSurfaceWithFormat(0, sdl.window_surface->w, sdl.window_surface->h, 32,
                                                    SDL_PIXELFORMAT_RGB888);
        if (!sdl.shadow) {
            sdl.window_surface = nullptr;
            return false;
        }
    }
    return true;
}

static bool start_renderer() {
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (!sdl.renderer) return false;
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                    ScreenHeight);
    if (!sdl.texture) {
        SDL_DestroyRenderer(sdl.renderer);
        sdl.renderer = nullptr;
        return false;
    }
    return true;
}

// SDL's drivers that draw into memory only ("evdev" is the memory-only one
// that reads the Linux input devices): a window there shows nothing, like
// having no display at all.
static bool driver_shows_nothing() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return true;
    for (const char* name : {"dummy", "evdev", "offscreen"}) {
        if (SDL_strcasecmp(driver, name) == 0) return true;
    }
    return false;
}

// Keeps why the window could not be opened: `what` failed, for SDL's reason.
static bool refuse_display(const char* what, const char* reason) {
    std::snprintf(sdl.display_error, sizeof sdl.display_error, "SDL: %s: %s", what, reason);
    return false;
}

bool platform_open_display() {
    if (sdl.open_tried) return sdl.open_result;
    sdl.open_tried = true;
    timing_stage(TimingStage::OpenStart);

    // Ctrl+C in the terminal ends the program as usual instead of becoming a
    // quit event; closing the window is a request the editor answers itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window's framebuffer straight from memory (X11: shared-memory images)
    // rather than through a GPU texture: fewer copies for a picture that
    // changes a little at a time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    choose_video_drivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return refuse_display("could not start the video", SDL_GetError());
    if (driver_shows_nothing()) {
        const char* driver = SDL_GetCurrentVideoDriver();
        refuse_display(driver ? driver : "no video driver", "draws into memory only, which shows nothing");
        SDL_Quit();
        return false;
    }
    start_event_filter();
    watch_console();
    timing_stage(TimingStage::VideoReady);

    int factor = start_scale();
    sdl.window = SDL_CreateWindow(sdl.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * factor,
                                  ScreenHeight * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl.window) {
        refuse_display("could not create the window", SDL_GetError());
        SDL_Quit();
        return false;
    }
    // Smaller, the picture at scale 1 would be cut off: the grid's far
    // columns, the level boxes and swatches out of reach.
    SDL_SetWindowMinimumSize(sdl.window, ScreenWidth, ScreenHeight);
    timing_stage(TimingStage::WindowCreated);
    if (!fetch_window_surface() && !start_renderer()) {
        refuse_display("could not draw into the window", SDL_GetError());
        SDL_DestroyWindow(sdl.window);
        sdl.window = nullptr;
        SDL_Quit();
        return false;
    }
    timing_stage(TimingStage::SurfaceReady);
    int w = 0, h = 0;
    measure_window(w, h);
    set_layout(w, h);
    sdl.repaint_all = true;

    SDL_ShowCursor(SDL_DISABLE); // the mouse driver starts with the pointer hidden
    sdl.pointer_applied = false;
    SDL_StartTextInput();
    sdl.open_result = true;
    return true;
}

const char* platform_display_error() { return sdl.display_error; }

// ---- the end -------------------------------------------------------------------

void platform_exit(int status) {
    timing_write_log();
    status = keep_farewell_on_screen(status);
    if (sdl.texture) SDL_DestroyTexture(sdl.texture);
    if (sdl.renderer) SDL_DestroyRenderer(sdl.renderer);
    if (sdl.shadow) SDL_FreeSurface(sdl.shadow);
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    SDL_Quit();
    if (surface.mode == DisplayMode::Text && stream_is_connected(stdout)) {
        // Whoever reads standard output may have gone (a pipe into a pager
        // that was quit): the farewell is then lost, but the program still
        // ends with its own status rather than by SIGPIPE.
        ignore_lost_output_reader();
        use_binary_standard_streams(); // the text screen has its own line ends
        write_text_screen(stdout, terminal_columns());
    }
    std::fflush(stdout);
    std::exit(status);
}
