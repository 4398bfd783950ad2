// The keyboard side of the event pump: SDL's key and text events as the PC
// keyboard's codes 0..255 for a prompt that waits (a key without a character
// as 0 and then its scan code).
#include <SDL.h>

#include "devices/cp437.h"
#include "devices/key_codes.h"
#include "devices/sdl/sdl_state.h"

// A key code for the waiting prompt; dropped when the queue is full.
static void push_key(int16_t code) { sdl.keys.push(code); }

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
        if (cp >= uint32_t(FirstShownCode) && cp < uint32_t(DeleteCode)) {
            push_key(int16_t(cp));
        } else if (cp >= 128) {
            int code = unicode_to_cp437(cp);
            if (code >= 0) push_key(int16_t(code));
        }
    }
}

int16_t pc_scan_code(SDL_Keycode key, Uint16 mod) {
    switch (key) {
    case SDLK_UP: return ScanUp;
    case SDLK_DOWN: return ScanDown;
    case SDLK_LEFT: return ScanLeft;
    case SDLK_RIGHT: return ScanRight;
    case SDLK_HOME: return ScanHome;
    case SDLK_END: return ScanEnd;
    case SDLK_PAGEUP: return ScanPageUp;
    case SDLK_PAGEDOWN: return ScanPageDown;
    case SDLK_INSERT: return ScanInsert;
    case SDLK_DELETE: return ScanDelete;
    case SDLK_F11: return ScanF11;
    case SDLK_F12: return ScanF12;
    default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) return int16_t(ScanF1 + (key - SDLK_F1));
    // With Num Lock off the keypad's digits are the cursor keys (with it on
    // they arrive as text).
    if (!(mod & KMOD_NUM)) {
        switch (key) {
        case SDLK_KP_8: return ScanUp;
        case SDLK_KP_2: return ScanDown;
        case SDLK_KP_4: return ScanLeft;
        case SDLK_KP_6: return ScanRight;
        case SDLK_KP_7: return ScanHome;
        case SDLK_KP_1: return ScanEnd;
        case SDLK_KP_9: return ScanPageUp;
        case SDLK_KP_3: return ScanPageDown;
        case SDLK_KP_0: return ScanInsert;
        case SDLK_KP_PERIOD: return ScanDelete;
        default: break;
        }
    }
    return 0;
}

static void push_key_down(const SDL_KeyboardEvent& e) {
    switch (e.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: push_key(EnterKey); return;
    case SDLK_BACKSPACE: push_key(BackspaceKey); return;
    case SDLK_TAB: push_key(TabKey); return;
    case SDLK_ESCAPE: push_key(EscapeKey); return;
    default: break;
    }
    // Keys with a character come again as text input and are taken there.
    int16_t scan = pc_scan_code(e.keysym.sym, e.keysym.mod);
    if (scan != 0 && sdl.keys.has_room(2)) {
        push_key(ExtendedKey);
        push_key(scan);
    }
}

void drop_pending_keys() { sdl.keys.clear(); }

int16_t platform_wait_key() {
    if (!sdl.keys.empty()) return sdl.keys.pop();
    if (!sdl.window) return EscapeKey;

    platform_present();
    while (sdl.keys.empty()) {
        SDL_Event e;
        if (!SDL_WaitEvent(&e)) return EscapeKey; // the event queue is gone: as if the prompt were left
        switch (e.type) {
        case SDL_TEXTINPUT: push_text(e.text.text); break;
        case SDL_KEYDOWN:
            note_key_modifiers(e.key);
            push_key_down(e.key);
            break;
        case SDL_KEYUP: note_key_modifiers(e.key); break;
        case SDL_QUIT: sdl.close_requested = true; break;
        case SDL_WINDOWEVENT: handle_window_event(e.window); break;
        // Files are taken only outside prompts: a drop onto a prompt is let go.
        case SDL_DROPFILE:
        case SDL_DROPTEXT: SDL_free(e.drop.file); break;
        default: handle_mouse_event(e); break;
        }
        platform_present();
    }
    return sdl.keys.pop();
}
