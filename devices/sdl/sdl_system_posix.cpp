// The desktop window on Linux and other POSIX systems: the drivers SDL may
// try. Ctrl+C and a closed terminal end the program through their signals.
#include <SDL.h>

#include <cstdlib>

#include "devices/sdl/sdl_state.h"

// Unless the user names a video driver, only drivers that show a real
// display are tried: SDL would otherwise fall back to its off-screen driver
// and "open" a window nobody sees. Wayland is left out where it cannot be
// reached, so that its client library prints no complaint.
void choose_video_drivers() {
    if (std::getenv("SDL_VIDEODRIVER")) return;
    bool wayland = std::getenv("WAYLAND_DISPLAY") || std::getenv("XDG_RUNTIME_DIR");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
}

void watch_console() {}

int keep_farewell_on_screen(int status) { return status; }
