// A message box on the desktop, for what the program has to say before (or
// instead of) opening its window.
#include <SDL.h>

#include "devices/platform.h"

void platform_show_message(const char* title, const char* text) {
    // SDL reaches the desktop on its own here, without SDL_Init; with no
    // display it returns at once and the message stays on standard error.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
