// The keyboard side of the event pump: SDL's key and text events as the PC
// keyboard's codes 0..255 for a prompt that waits (a key without a character
// as 0 and then its scan code).
#include <SDL.h>

#include "devices/cp437.h"
#include "devices/sdl/sdl_state.h"

// Key codes not yet given to platform_wait_key (text input can bring several).
static constexpr int KeyCapacity = 64;
static int16_t keys[KeyCapacity];
static int key_head = 0, key_count = 0;

static void push_key(int16_t code) {
    if (key_count == KeyCapacity) return;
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
        if (*s < 0x80) {
            cp = *s;
            more = 0;
        } else if ((*s & 0xE0) == 0xC0) {
            cp = *s & 0x1F;
            more = 1;
        } else if ((*s & 0xF0) == 0xE0) {
            cp = *s & 0x0F;
            more = 2;
        } else if ((*s & 0xF8) == 0xF0) {
            cp = *s & 0x07;
            more = 3;
        } else {
            ++s;
            continue;
        } // stray continuation byte
        ++s;
        bool whole = true;
        for (int i = 0; i < more; ++i) {
            if ((*s & 0xC0) != 0x80) {
                whole = false;
                break;
            }
            cp = cp << 6 | (*s & 0x3F);
            ++s;
        }
        if (!whole) continue;
        if (cp >= 32 && cp <= 126) {
            push_key(int16_t(cp));
        } else if (cp >= 128) {
            int code = unicode_to_cp437(cp);
            if (code >= 0) push_key(int16_t(code));
        }
    }
}

int16_t pc_scan_code(SDL_Keycode key, Uint16 mod) {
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
    if (key >= SDLK_F1 && key <= SDLK_F10) return int16_t(59 + (key - SDLK_F1));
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
    int16_t scan = pc_scan_code(e.keysym.sym, e.keysym.mod);
    if (scan != 0 && key_count + 2 <= KeyCapacity) {
        push_key(0);
        push_key(scan);
    }
}

void drop_pending_keys() {
    key_head = 0;
    key_count = 0;
}

int16_t platform_wait_key() {
    if (key_count > 0) return pop_key();
    if (!sdl.window) return 27;

    platform_present();
    while (key_count == 0) {
        SDL_Event e;
        if (!SDL_WaitEvent(&e)) return 27; // the event queue is gone: as if the prompt were left
        switch (e.type) {
        case SDL_TEXTINPUT: push_text(e.text.text); break;
        case SDL_KEYDOWN: push_key_down(e.key); break;
        case SDL_QUIT: sdl.close_requested = true; break;
        case SDL_WINDOWEVENT: handle_window_event(e.window); break;
        default: handle_mouse_event(e); break;
        }
        platform_present();
    }
    return pop_key();
}
