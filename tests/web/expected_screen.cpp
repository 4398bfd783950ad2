// The screen that the editor's own core shows after a session of input: the
// browser tests compare the page's canvas with it, pixel for pixel.
//
// usage: expected_screen OUTPUT.rgb [DESKTOP.txt] < SESSION
// SESSION is one event a line, as the page received them:
//   p X Y L [R M]  a pointer state: screen position, left button held (1)
//                  or not, the right button, the modifiers (1 Shift, 2 Ctrl)
//   k CODE         a key code 0..255 for a prompt
//   c CODE M P     a command key (code, modifiers, 1 pressed or 0 released),
//                  come while the program waited for the pointer
//   v HEX          the desktop's clipboard text, as hex bytes ("-": none)
//   r              the editor starts with its recovery copies, as the
//                  program does ($XDG_STATE_HOME: a copy left there is
//                  offered); without it, none
// The program starts afresh in the current folder (where it reads and writes
// its block files), takes the events, and runs until it waits for more or
// ends. OUTPUT gets the screen then as 8-bit RGB rows: 640 x 480 while the
// editor runs, or the 640 x 400 text screen after Quit. DESKTOP, when named,
// gets the window's title as its first line and the clipboard's text after
// it.
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup_screen.h"
#include "blocks/store.h"
#include "devices/frame.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"
#include "ui/recovery_keeper.h"

static uint32_t frame[ScreenHeight][ScreenWidth];

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: expected_screen OUTPUT.rgb [DESKTOP.txt] < SESSION\n");
        return 2;
    }
    reset_program();

    bool recovery = false;
    char kind;
    char line[256];
    static char hex[2 * ScriptCapacity + 2];
    while (std::scanf(" %c", &kind) == 1) {
        int x, y, left, right = 0, modifiers = 0, code, pressed;
        line[0] = '\0';
        if (kind == 'p' && std::scanf("%d %d %d%255[^\n]", &x, &y, &left, line) >= 3) {
            std::sscanf(line, "%d %d", &right, &modifiers);
            script_pointer(int16_t(x), int16_t(y), left != 0, right != 0, uint8_t(modifiers));
        } else if (kind == 'k' && std::scanf("%d", &code) == 1) {
            script_key(int16_t(code));
        } else if (kind == 'c' && std::scanf("%d %d %d", &code, &modifiers, &pressed) == 3) {
            script_command_key_while_waiting(int16_t(code), uint8_t(modifiers), pressed != 0);
        } else if (kind == 'r') {
            recovery = true;
        } else if (kind == 'v' && std::scanf("%8193s", hex) == 1) {
            std::string text;
            for (size_t i = 0; hex[i] && hex[i + 1] && hex[0] != '-'; i += 2)
                text += char(std::stoi(std::string(hex + i, 2), nullptr, 16));
            script_set_clipboard(hex[0] == '-' ? nullptr : text.c_str());
        } else {
            std::fprintf(stderr, "expected_screen: bad event '%c'\n", kind);
            return 2;
        }
    }

    if (recovery) prepare_recovery();
    try {
        run_editor();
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
    if (argc == 3) {
        FILE* desktop = std::fopen(argv[2], "wb");
        const char* clip = script_clipboard();
        if (!desktop || std::fprintf(desktop, "%s\n%s", script_title(), clip ? clip : "") < 0 ||
            std::fclose(desktop) != 0) {
            std::fprintf(stderr, "expected_screen: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
