// A byte stream decoded into pointer moves, button presses and releases,
// keys and close requests, fed through the scripted backend to the poll,
// with the file commands working in a temporary folder. After every poll the
// editor's state must stay within its ranges, the display palette must equal
// the Palette, and the pointer bookkeeping must match the pointer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/startup_screen.h"
#include "blocks/store.h"
#include "devices/input.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"
#include "ui/event_poll.h"

static void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Places worth pressing: the boxes, the menu bands, swatches and frames.
static const int16_t targets[][2] = {
    {48, 309}, {48, 325},  {48, 341}, {470, 135}, {470, 165}, {470, 200}, {470, 230},
    {20, 400}, {620, 400}, {320, 40}, {320, 270}, {150, 150}, {299, 299}, {0, 0},
};

static void check_state(bool button_up) {
    check(editor.current_block >= 0 && editor.current_block <= 7, "current_block 0..7");
    check(editor.current_colour >= 0 && editor.current_colour <= 15, "current_colour 0..15");
    for (const Block& block : block_bank.blocks)
        for (int16_t cell : block.cells) check(cell >= 0 && cell <= 15, "cells 0..15");
    for (int i = 0; i < PaletteEntries; ++i) {
        check(surface.levels[i][0] == palette.entries[i].red, "display palette red");
        check(surface.levels[i][1] == palette.entries[i].green, "display palette green");
        check(surface.levels[i][2] == palette.entries[i].blue, "display palette blue");
    }
    if (button_up) check((editor.pointer_shown == 1) == pointer_visible(), "pointer_shown matches the pointer");
}

static void empty_folder() {
    DIR* folder = opendir(".");
    if (!folder) return;
    while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.' || std::strlen(entry->d_name) > 2) unlink(entry->d_name);
    closedir(folder);
}

// The harness's own folder, in memory where the machine has a memory
// filesystem: every save flushes to disk, and a real disk's flushes would
// take most of the time.
static char work_folder[64];

static void remove_work_folder() {
    if (chdir(work_folder) == 0) empty_folder();
    if (chdir("/") == 0) rmdir(work_folder);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    struct stat shm;
    const char* base = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp";
    std::snprintf(work_folder, sizeof work_folder, "%s/tamsel-fuzz-XXXXXX", base);
    if (!mkdtemp(work_folder) || chdir(work_folder) != 0) std::abort();
    std::atexit(remove_work_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    empty_folder();
    reset_program();
    init_screen();

    int16_t x = 0, y = 0;
    bool left = false;
    size_t i = 0;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    try {
        while (i < size) {
            uint8_t op = next();
            bool polls = true;
            switch (op % 8) {
            case 0:
                x = int16_t((next() | next() << 8) % 640);
                y = int16_t((next() | next() << 8) % 480);
                break;
            case 1: left = true; break;
            case 2: left = false; break;
            case 3: {
                const int16_t* t = targets[next() % (sizeof targets / sizeof targets[0])];
                x = t[0], y = t[1], left = true;
                break;
            }
            case 4: script_close_request(); break;
            case 5:
                if (script_keys_left() < ScriptCapacity) script_close_request_among_keys();
                polls = false;
                break;
            default: {
                uint8_t key = next();
                if (script_keys_left() < ScriptCapacity) script_key(key);
                polls = false;
                break;
            }
            }
            if (!polls) continue;
            script_pointer(x, y, left);
            int16_t result = handle_event();
            check_state(!left);
            if (result == 0) break;
        }
    } catch (const ScriptExhausted&) {
        // A prompt waits for keys the input did not bring: this run ends here.
    }
    return 0;
}
