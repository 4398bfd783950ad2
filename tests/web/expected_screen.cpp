// The screen that the editor's own core shows after a session of input: the
// browser tests compare the page's canvas with it, pixel for pixel.
//
// usage: expected_screen OUTPUT.rgb < SESSION
// SESSION is one event a line, as the page received them:
//   p X Y L   a pointer state: screen position, left button held (1) or not
//   k CODE    a key code 0..255 for a prompt
// The program starts afresh in the current folder (where it reads and writes
// its block files), takes the events, and runs until it waits for more or
// ends. OUTPUT gets the screen then as 8-bit RGB rows: 640 x 480 while the
// editor runs, or the 640 x 400 text screen after Quit.
#include <cstdio>
#include <vector>

#include "app/startup_screen.h"
#include "blocks/store.h"
#include "devices/frame.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"

static uint32_t frame[ScreenHeight][ScreenWidth];

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: expected_screen OUTPUT.rgb < SESSION\n");
        return 2;
    }
    reset_program();

    char kind;
    while (std::scanf(" %c", &kind) == 1) {
        int x, y, left, code;
        if (kind == 'p' && std::scanf("%d %d %d", &x, &y, &left) == 3) {
            script_pointer(int16_t(x), int16_t(y), left != 0);
        } else if (kind == 'k' && std::scanf("%d", &code) == 1) {
            script_key(int16_t(code));
        } else {
            std::fprintf(stderr, "expected_screen: bad event '%c'\n", kind);
            return 2;
        }
    }

    try {
        run_editor();
    } catch (const ScriptExhausted&) {
        // The editor waits for input the session does not have: its screen now.
    } catch (const ScriptedExit&) {}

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
    return 0;
}
