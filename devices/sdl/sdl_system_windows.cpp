// The desktop window on Windows: SDL's own "windows" video driver; closing
// the console the editor was started from is a close request; without a
// console the farewell stays in the window, as the web page shows it.
// Ctrl+C in the console ends the program (the system's default).
#include <SDL.h>

#include <windows.h>

#include "devices/console.h"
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

int keep_farewell_on_screen(int status) {
    if (surface.mode != DisplayMode::Text || !sdl.window || stream_is_connected(stdout)) return status;
    platform_present();
    SDL_Event e;
    while (SDL_WaitEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_QUIT: return 0;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) return 0;
            handle_window_event(e.window);
            platform_present();
            break;
        default: break;
        }
    }
    return 0;
}
