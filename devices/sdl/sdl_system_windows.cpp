// The desktop window on Windows: SDL's own "windows" video driver; closing
// the console the editor was started from is a close request; without a
// console the farewell stays in the window, as the web page shows it.
// Ctrl+C in the console ends the program (the system's default).
#include <SDL.h>

#include <windows.h>

#include <algorithm>

#include "devices/console.h"
#include "devices/frame.h"
#include "devices/sdl/sdl_state.h"
#include "devices/surface.h"

void choose_video_drivers() {} // SDL's default on Windows shows a real window

// Runs on a thread of its own. Windows ends the process a few seconds after
// this returns from a close: until then the editor answers the request in
// its own thread, as it answers the window's close button.
static BOOL WINAPI console_event(DWORD event) {
    if (event != CTRL_CLOSE_EVENT) return FALSE; // Ctrl+C, Ctrl+Break: the default, the end
    SDL_Event request{};
    request.type = SDL_QUIT;
    SDL_PushEvent(&request);
    ::Sleep(5000);
    return TRUE;
}

void watch_console() { ::SetConsoleCtrlHandler(console_event, TRUE); }

// The 640 x 400 text screen in the whole window, at the largest whole scale
// that fits, centred on black (the window's framebuffer; a window that has
// none keeps its last picture).
static void show_text_screen() {
    if (!sdl.window_surface && !fetch_window_surface()) return;
    SDL_Surface* target = sdl.shadow ? sdl.shadow : sdl.window_surface;
    int scale = std::max(1, std::min(target->w / TextScreenWidth, target->h / TextScreenHeight));
    int x = (target->w - TextScreenWidth * scale) / 2, y = (target->h - TextScreenHeight * scale) / 2;
    if (SDL_LockSurface(target) != 0) return;
    for (int row = 0; row < target->h; ++row)
        std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) + row * target->pitch), target->w,
                    0u);
    FrameTarget frame = {static_cast<uint32_t*>(target->pixels), target->pitch / 4, target->w, target->h, scale, x, y};
    frame_convert_text(surface, frame);
    SDL_UnlockSurface(target);
    if (sdl.shadow) SDL_BlitSurface(sdl.shadow, nullptr, sdl.window_surface, nullptr);
    SDL_UpdateWindowSurface(sdl.window);
}

int keep_farewell_on_screen(int status) {
    if (surface.mode != DisplayMode::Text || !sdl.window || stream_is_connected(stdout)) return status;
    show_text_screen();
    // The keys and clicks already queued (the rest of the answer to Quit)
    // belong to the editor's session, not to the farewell.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    drop_pending_keys();
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_QUIT: return 0;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return 0;
            handle_window_event(e.window);
            show_text_screen();
            break;
        default: break;
        }
    }
    return 0;
}
