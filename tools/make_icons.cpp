// Draws the program's icon with the editor's own drawing code, on the
// in-memory surface in the editor's start-up palette, and writes it as PNG
// files for the desktop's hicolor theme: OUTPUT/NxN/apps/tamsel.png.
//
// The icon is a block as the edit grid shows it: a 4 x 4 grid of cells in
// the 16 palette colours, with grid lines in the grid's colour. Each size
// is drawn at its own pixel size, so that the lines stay sharp, and centred
// with an empty margin of 1/16 of the size on each side (at least 1 pixel),
// the room icons of the hicolor theme leave around their shape.
#include <cstdio>
#include <filesystem>
#include <png.h>
#include <string>

#include "blocks/store.h"
#include "devices/display.h"
#include "devices/frame.h"
#include "devices/scripted/script.h"
#include "devices/surface.h"
#include "screen/layout.h"
#include "screen/views.h"
#include "tools/output_argument.h"

constexpr int IconSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int CellsPerSide = 4;
constexpr int LargestIcon = 256;

static uint32_t frame[ScreenHeight][ScreenWidth];
static uint8_t rgba[LargestIcon][LargestIcon * 4];

// Darker grey, for the lines around the cell whose colour is the grid's own.
constexpr int16_t DarkGrey = 8;

// Draws the icon of `size` pixels at the surface's top-left corner; returns
// where the grid starts and ends, the rest of the square being transparent.
static void draw_icon(int size, int& first, int& last) {
    int margin = size / 16 > 0 ? size / 16 : 1;
    int line = size / 32 > 0 ? size / 32 : 1;
    int room = size - 2 * margin;
    int cell = (room - (CellsPerSide + 1) * line) / CellsPerSide;
    // Equal margins need the grid's width and the icon's to be both even or
    // both odd; where they are not, the middle line is one pixel wider.
    int lines[CellsPerSide + 1];
    for (int& width : lines) width = line;
    int extent = (CellsPerSide + 1) * line + CellsPerSide * cell;
    if ((size - extent) % 2 != 0) {
        ++lines[CellsPerSide / 2];
        ++extent;
    }
    first = (size - extent) / 2;
    last = first + extent - 1;
    int starts[CellsPerSide];
    for (int i = 0, at = first; i < CellsPerSide; ++i) {
        at += lines[i];
        starts[i] = at;
        at += cell;
    }

    set_colour(Black);
    draw_rectangle(FilledShape, 0, 0, int16_t(size - 1), int16_t(size - 1));
    set_colour(GridLineColour);
    draw_rectangle(FilledShape, int16_t(first), int16_t(first), int16_t(last), int16_t(last));
    for (int row = 0; row < CellsPerSide; ++row)
        for (int column = 0; column < CellsPerSide; ++column) {
            int x = starts[column], y = starts[row];
            int16_t colour = int16_t(row * CellsPerSide + column);
            if (colour == GridLineColour) {
                // The cell in the lines' own grey would read as a hole in
                // the grid: its lines are drawn darker.
                set_colour(DarkGrey);
                draw_rectangle(FilledShape, int16_t(x - lines[column]), int16_t(y - lines[row]),
                               int16_t(x + cell - 1 + lines[column + 1]), int16_t(y + cell - 1 + lines[row + 1]));
            }
            set_colour(colour);
            draw_rectangle(FilledShape, int16_t(x), int16_t(y), int16_t(x + cell - 1), int16_t(y + cell - 1));
        }
}

static bool write_icon(int size, const std::filesystem::path& file) {
    int first, last;
    draw_icon(size, first, last);
    FrameTarget target = {&frame[0][0], ScreenWidth, ScreenWidth, ScreenHeight, 1, 0, 0};
    frame_convert(surface, target, {0, 0, int16_t(size - 1), int16_t(size - 1)});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* out = &rgba[y][4 * x];
            out[0] = uint8_t(frame[y][x] >> 16);
            out[1] = uint8_t(frame[y][x] >> 8);
            out[2] = uint8_t(frame[y][x]);
            bool inside = x >= first && x <= last && y >= first && y <= last;
            out[3] = inside ? 255 : 0;
        }

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, file.c_str(), 0, rgba, LargestIcon * 4, nullptr)) {
        std::fprintf(stderr, "make_icons: cannot write %s: %s\n", file.c_str(), image.message);
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    require_output_argument(argc, "make_icons", "OUTPUT_FOLDER");
    reset_program();
    if (display_open(GraphicsMode) == 0) {
        std::fprintf(stderr, "make_icons: the in-memory display did not open\n");
        return 1;
    }
    show_palette();

    for (int size : IconSizes) {
        std::string sizes = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::path folder = std::filesystem::path(argv[1]) / sizes / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "make_icons: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
            return 1;
        }
        if (!write_icon(size, folder / "tamsel.png")) return 1;
    }
    return 0;
}
