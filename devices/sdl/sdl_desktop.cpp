// The desktop services beyond the screen, the pointer and the prompt's keys:
// keys pressed while no prompt waits (the editor's command keys), the
// clipboard and the window's title.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "devices/key_codes.h"
#include "devices/sdl/sdl_state.h"
#include "devices/sdl/sdl_timing.h"

uint8_t sdl_modifiers(Uint16 mod) {
    uint8_t modifiers = 0;
    if (mod & KMOD_SHIFT) modifiers |= ModifierShift;
    if (mod & KMOD_CTRL) modifiers |= ModifierCtrl;
    return modifiers;
}

// SDL's modifier state when an event is taken from its queue is the state
// after every event it has queued; each key event carries the state just
// after itself, so a press is given the modifiers held when it was made even
// when the Shift release behind it is already queued.
void note_key_modifiers(const SDL_KeyboardEvent& e) { sdl.modifiers = sdl_modifiers(e.keysym.mod); }

// The keys with a character that the command keys report by scan code.
static int16_t character_key_scan_code(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_ESCAPE: return ScanEscape;
    case SDLK_BACKSPACE: return ScanBackspace;
    case SDLK_TAB: return ScanTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return ScanEnter;
    case SDLK_SPACE: return ScanSpace;
    default: return 0;
    }
}

// A layout's key that types a character outside ASCII (a Cyrillic or Greek
// letter): SDL gives its Unicode code point as the keycode.
static bool non_latin_character(SDL_Keycode sym) { return sym >= 0x80 && !(sym & SDLK_SCANCODE_MASK); }

void push_command_key(const SDL_KeyboardEvent& e) {
    SDL_Keycode sym = e.keysym.sym;
    SDL_Scancode place = e.keysym.scancode;
    int16_t code;
    // The letter commands follow the layout (Ctrl+Z on AZERTY is the key
    // labelled Z); a layout without Latin letters would have none, so there
    // a letter key is taken by its place on the keyboard.
    if (sym >= SDLK_a && sym <= SDLK_z)
        code = int16_t('a' + (sym - SDLK_a));
    else if (non_latin_character(sym) && place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z)
        code = int16_t('a' + (place - SDL_SCANCODE_A));
    else if (sym >= SDLK_0 && sym <= SDLK_9)
        code = int16_t('0' + (sym - SDLK_0));
    else if (int16_t scan = pc_scan_code(sym, e.keysym.mod); scan != 0)
        code = int16_t(CommandKeyExtended + scan);
    else if (int16_t scan = character_key_scan_code(sym); scan != 0)
        code = int16_t(CommandKeyExtended + scan);
    else
        return;
    // A poll takes every waiting key at once, so the ring fills only while
    // the editor is busy; then the newest key is lost.
    if (sdl.command_keys.push({code, sdl_modifiers(e.keysym.mod), e.type == SDL_KEYDOWN}))
        timing_key_queued(code, e.type == SDL_KEYDOWN);
}

bool command_keys_waiting() { return !sdl.command_keys.empty(); }

bool platform_take_command_key(CommandKey& key) {
    if (sdl.command_keys.empty()) return false;
    key = sdl.command_keys.pop();
    timing_key_given();
    return true;
}

bool platform_read_clipboard(char* text, size_t size) {
    if (!sdl.window || !SDL_HasClipboardText()) return false;
    char* clip = SDL_GetClipboardText();
    if (!clip) return false;
    size_t length = std::strlen(clip);
    bool fits = length > 0 && length < size;
    if (fits) std::memcpy(text, clip, length + 1);
    SDL_free(clip);
    return fits;
}

void platform_write_clipboard(const char* text) {
    if (sdl.window) SDL_SetClipboardText(text);
}

void platform_set_title(const char* title) {
    std::snprintf(sdl.title, sizeof sdl.title, "%s", title);
    if (sdl.window) SDL_SetWindowTitle(sdl.window, sdl.title);
}

void platform_wake_within(int32_t milliseconds) { sdl.wake_within = milliseconds > 0 ? Uint32(milliseconds) : 0; }
