// Draws the start-up screen with the editor's own code on the in-memory
// surface and writes it as a 640 x 480 PNG: the picture in the README.
#include <cstdio>
#include <png.h>

#include "app/startup_screen.h"
#include "blocks/store.h"
#include "devices/frame.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"
#include "tools/output_argument.h"

// Pixels pass through two static buffers: frame_convert fills `frame` with one 32-bit value each,
// and the loop repacks them in `rgb` as three bytes each for libpng. The reset and the drawing
// must come before the conversion, which reads the finished surface.
static uint32_t frame[ScreenHeight][ScreenWidth];
static uint8_t rgb[ScreenHeight][ScreenWidth * 3];

int main(int argc, char** argv) {
    require_output_argument(argc, "make_screenshot", "OUTPUT.png");
    reset_program();
    init_screen();

    FrameTarget target = {&frame[0][0], ScreenWidth, ScreenWidth, ScreenHeight, 1, 0, 0};
    frame_convert(surface, target, {0, 0, ScreenWidth - 1, ScreenHeight - 1});
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            // 0x00FFAA55 becomes the bytes FF, AA, 55: each cast keeps only the low eight bits of
            // the shifted value.
            rgb[y][3 * x] = uint8_t(frame[y][x] >> 16);
            rgb[y][3 * x + 1] = uint8_t(frame[y][x] >> 8);
            rgb[y][3 * x + 2] = uint8_t(frame[y][x]);
        }

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = ScreenWidth;
    image.height = ScreenHeight;
    image.format = PNG_FORMAT_RGB;
    // The row stride is counted in components, here bytes, hence three per pixel.
    if (!png_image_write_to_file(&image, argv[1], 0, rgb, ScreenWidth * 3, nullptr)) {
        std::fprintf(stderr, "make_screenshot: cannot write %s: %s\n", argv[1], image.message);
        return 1;
    }
    return 0;
}
