// A message box on the desktop, for what the program has to say before (or
// instead of) opening its window.
#include <SDL.h>

#include "devices/platform.h"

void platform_show_message(const char* title, const char* text) {
    // SDL reaches the desktop on its own here, without SDL_Init; with no
    // display it returns at once and the message stays on standard error.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

int platform_ask_in_message_box(const char* title, const char* question, const char* const* buttons, int count) {
    // SDL lays the buttons out in the order given; the first takes Enter and
    // the last Escape.
    SDL_MessageBoxButtonData data[4];
    if (count < 1 || count > int(sizeof data / sizeof data[0])) return -1;
    for (int k = 0; k < count; ++k) {
        Uint32 flags = 0;
        if (k == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (k == count - 1) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data[k] = {flags, k, buttons[k]};
    }
    SDL_MessageBoxData box = {SDL_MESSAGEBOX_WARNING, nullptr, title, question, count, data, nullptr};
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return -1;
    // Closed without a button: as the last one.
    return chosen >= 0 && chosen < count ? chosen : count - 1;
}
