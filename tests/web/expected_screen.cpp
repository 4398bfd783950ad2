// The screen that the editor's own core shows after a session of input: the
// browser tests compare the page's canvas with it, pixel for pixel.
//
// usage: expected_screen OUTPUT.rgb [NAME.BLK] < SESSION
// SESSION is one event a line, as the page (or the window) received them:
//   p X Y L       a pointer state: screen position, left button held (1) or not
//   q X Y L R M   the same with the right button (1 held) and the modifiers
//                 held (1 Shift, 2 Ctrl, added)
//   k CODE        a key code 0..255 for a prompt
//   c CODE M P    a command key (a letter, a digit or 256 + scan code) with
//                 its modifiers, pressed (1) or released (0), after the
//                 pointer states before it
//   x FILE        the desktop's clipboard holds the text of FILE from now on
//   f N PATH      N files dropped on the window, the first at PATH ("-": none),
//                 after the pointer states before it
//   r             the editor starts with its recovery copies, as the program
//                 does ($XDG_STATE_HOME: a copy left there is offered);
//                 without it, none
//   d FILE        FILE gets, at the end, the window's title as its first
//                 line and the clipboard's text after it
//   s N           the Nth sync of a file or folder in the run fails (EIO), as
//                 a store the page's browser refuses after a SAVE's rename
//                 (a SAVE's file sync comes first, its folder's second)
// The program starts afresh in the current folder (where it reads and writes
// its block files), with NAME.BLK loaded when one is named, takes the
// events, and runs until it waits for more or ends. OUTPUT gets the screen then as 8-bit RGB rows: 640 x 480 while the
// editor runs, or the 640 x 400 text screen after Quit.
#include <cerrno>
#include <cstdio>
#include <vector>

#include "app/editor.h"
#include "app/startup_screen.h"
#include "blocks/store.h"
#include "devices/frame.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"
#include "files/file_calls.h"
#include "ui/recovery_keeper.h"

static uint32_t frame[ScreenHeight][ScreenWidth];

// The syncs still to pass, the failing one included (0: none fails).
static int syncs_before_failure = 0;

static int fail_a_sync(FileCall call) {
    if (call != FileCall::Sync || syncs_before_failure == 0) return 0;
    return --syncs_before_failure == 0 ? EIO : 0;
}

// The desktop's clipboard from now on: the whole text of the file.
static bool read_clipboard_file(const char* path) {
    static char text[ScriptCapacity];
    FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    size_t length = std::fread(text, 1, sizeof text - 1, in);
    bool whole = std::feof(in) != 0;
    std::fclose(in);
    text[length] = '\0';
    if (whole) script_set_clipboard(text);
    return whole;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: expected_screen OUTPUT.rgb [NAME.BLK] < SESSION\n");
        return 2;
    }
    reset_program();

    bool recovery = false;
    static char desktop[4096] = "";
    char kind;
    while (std::scanf(" %c", &kind) == 1) {
        int x, y, left, code;
        int right, modifiers, pressed;
        char path[4096];
        if (kind == 'p' && std::scanf("%d %d %d", &x, &y, &left) == 3) {
            script_pointer(int16_t(x), int16_t(y), left != 0);
        } else if (kind == 'q' && std::scanf("%d %d %d %d %d", &x, &y, &left, &right, &modifiers) == 5) {
            script_pointer(int16_t(x), int16_t(y), left != 0, right != 0, uint8_t(modifiers));
        } else if (kind == 'c' && std::scanf("%d %d %d", &code, &modifiers, &pressed) == 3) {
            script_command_key(int16_t(code), uint8_t(modifiers), pressed != 0);
        } else if (kind == 'x' && std::scanf("%4095s", path) == 1) {
            if (!read_clipboard_file(path)) {
                std::fprintf(stderr, "expected_screen: cannot read %s\n", path);
                return 2;
            }
        } else if (kind == 'k' && std::scanf("%d", &code) == 1) {
            script_key(int16_t(code));
        } else if (kind == 'f' && std::scanf("%d %4095s", &code, path) == 2) {
            const char* first = path[0] == '-' && path[1] == 0 ? "" : path;
            script_drop(&first, code);
        } else if (kind == 'r') {
            recovery = true;
        } else if (kind == 's' && std::scanf("%d", &code) == 1 && code > 0) {
            syncs_before_failure = code;
            set_file_fault(fail_a_sync);
        } else if (kind == 'd' && std::scanf("%4095s", desktop) == 1) {
            // written at the end
        } else {
            std::fprintf(stderr, "expected_screen: bad event '%c'\n", kind);
            return 2;
        }
    }

    if (recovery) prepare_recovery();
    try {
        run_editor(argc == 3 ? argv[2] : nullptr);
    } catch (const ScriptExhausted&) {
        // The editor waits for input the session does not have: its screen now.
    } catch (const ScriptedExit&) {}
    // The copy's writer stops before the program ends (a Quit has stopped it).
    if (recovery) end_keeping_recovery();

    int width = ScreenWidth, height = ScreenHeight;
    FrameTarget target = {&frame[0][0], ScreenWidth, ScreenWidth, ScreenHeight, 1, 0, 0};
    if (surface.mode == DisplayMode::Text) {
        width = TextScreenWidth;
        height = TextScreenHeight;
        frame_convert_text(surface, target);
    } else {
        frame_convert(surface, target, {0, 0, ScreenWidth - 1, ScreenHeight - 1});
    }
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t p = frame[y][x];
            rgb.push_back(uint8_t(p >> 16));
            rgb.push_back(uint8_t(p >> 8));
            rgb.push_back(uint8_t(p));
        }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(rgb.data(), 1, rgb.size(), out) != rgb.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "expected_screen: cannot write %s\n", argv[1]);
        return 1;
    }
    if (desktop[0]) {
        FILE* info = std::fopen(desktop, "wb");
        const char* clip = script_clipboard();
        if (!info || std::fprintf(info, "%s\n%s", script_title(), clip ? clip : "") < 0 || std::fclose(info) != 0) {
            std::fprintf(stderr, "expected_screen: cannot write %s\n", desktop);
            return 1;
        }
    }
    return 0;
}
