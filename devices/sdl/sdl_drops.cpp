// Files dropped on the window. SDL reports a drop as SDL_DROPBEGIN, an
// SDL_DROPFILE per file (its path ours to free) and SDL_DROPCOMPLETE; the
// files of one drop become one DroppedFiles for the poll: how many, and the
// first one's path. Dropped text (SDL_DROPTEXT) counts as a file that is not
// one, so that the poll says it cannot take it.
#include "devices/sdl/sdl_state.h"

#include <cstring>

static DroppedFiles* drop_being_made() {
    if (!sdl.drop_open) {
        sdl.drop_open = true;
        sdl.drop.count = 0;
        sdl.drop.first[0] = 0;
    }
    return &sdl.drop;
}

// A drop made complete goes to the queue; when the queue is full (the
// editor busy for a long while) the newest drop is lost, as a key would be.
static void end_drop() {
    if (sdl.drop_open && sdl.drop.count > 0) sdl.drops.push(sdl.drop);
    sdl.drop_open = false;
}

void take_drop_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_DROPBEGIN: drop_being_made(); break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT: {
        DroppedFiles* drop = drop_being_made();
        if (drop->count++ == 0 && e.type == SDL_DROPFILE && e.drop.file &&
            std::strlen(e.drop.file) < sizeof drop->first)
            std::strcpy(drop->first, e.drop.file);
        SDL_free(e.drop.file);
        // A system that sends no SDL_DROPBEGIN sends no SDL_DROPCOMPLETE
        // either: each file is then a drop of its own.
        if (!sdl.drop_began) end_drop();
        break;
    }
    case SDL_DROPCOMPLETE: end_drop(); break;
    default: break;
    }
    sdl.drop_began = e.type == SDL_DROPBEGIN || (sdl.drop_began && e.type != SDL_DROPCOMPLETE);
}

bool drops_waiting() { return !sdl.drops.empty(); }

bool platform_take_dropped_files(DroppedFiles& drop) {
    if (sdl.drops.empty()) return false;
    drop = sdl.drops.pop();
    return true;
}
