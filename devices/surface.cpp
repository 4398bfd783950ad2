// The display surface: mode 12h of a VGA card (640 x 480, 16 colours, a DAC of
// 6-bit levels) and its BIOS text output, kept as plain memory. Drawing is
// immediate: every operation changes the picture at once and records the
// changed area, so the backend can show exactly what changed before the
// program next waits for input.
//
// Every shape is built on two clipped primitives: one pixel and one
// horizontal span.
#include "devices/surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "devices/display.h"
#include "devices/font.h"
#include "devices/key_codes.h"
#include "devices/platform.h"

Surface surface;

const uint8_t standard_palette[PaletteSize][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// print_text writes white on black on the graphics screen.
static constexpr uint8_t ConsoleColour = 15;
// A cleared text-mode cell: a blank in light grey, as the BIOS leaves it.
static constexpr uint8_t ClearedTextColour = 7;

// Empty, and such that widening it by min and max needs no test.
static constexpr PixelRect NothingDirty = {INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};

void reset_surface() {
    std::memset(&surface, 0, sizeof surface);
    surface.mode = DisplayMode::None;
    std::memcpy(surface.levels, standard_palette, sizeof surface.levels);
    surface.draw_colour = 15;
    surface.text_colour = 15;
    surface.text_row = surface.text_column = 1;
    surface.cursor_row = surface.cursor_column = 1;
    surface.dirty = NothingDirty;
}

PixelRect area_to_present(bool everything) {
    return everything ? PixelRect{0, 0, ScreenWidth - 1, ScreenHeight - 1} : surface.dirty;
}

void surface_mark_presented() {
    surface.dirty = NothingDirty;
    surface.palette_changed = false;
    surface.text_changed = false;
}

int16_t text_rows() { return surface.mode == DisplayMode::Text ? TextModeRows : GraphicsTextRows; }

// ---- change tracking ------------------------------------------------------

// Callers pass an area already clipped to the screen.
static inline void mark_dirty(int x1, int y1, int x2, int y2) {
    PixelRect& d = surface.dirty;
    d.x1 = int16_t(std::min<int>(d.x1, x1));
    d.y1 = int16_t(std::min<int>(d.y1, y1));
    d.x2 = int16_t(std::max<int>(d.x2, x2));
    d.y2 = int16_t(std::max<int>(d.y2, y2));
}

// ---- the two primitives ---------------------------------------------------

static inline void plot(int x, int y, uint8_t colour) {
    if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return;
    surface.pixels[y][x] = colour;
    mark_dirty(x, y, x, y);
}

// `width` pixels from `start` in one colour. The editor's shapes are mostly
// short rows (a grid square is 9 pixels wide), where a call of memset costs
// more than the pixels; two overlapping 8-byte stores cover 8..16 pixels.
static inline void fill_row(uint8_t* start, size_t width, uint8_t colour) {
    if (width >= 8 && width <= 16) {
        uint64_t pattern = uint64_t(colour) * 0x0101010101010101ULL;
        std::memcpy(start, &pattern, 8);
        std::memcpy(start + width - 8, &pattern, 8);
    } else if (width < 8) {
        for (size_t i = 0; i < width; ++i) start[i] = colour;
    } else {
        std::memset(start, colour, width);
    }
}

// Pixels x1..x2 of row y, clipped.
static void span(int x1, int x2, int y, uint8_t colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y < 0 || y >= ScreenHeight) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, ScreenWidth - 1);
    if (x1 > x2) return;
    fill_row(&surface.pixels[y][x1], size_t(x2 - x1 + 1), colour);
    mark_dirty(x1, y, x2, y);
}

static uint8_t drawing_colour() { return uint8_t(surface.draw_colour); }

// ---- modes and palette ----------------------------------------------------

int16_t display_open(int16_t mode) {
    if (mode != GraphicsMode || !platform_open_display()) return 0;
    surface.mode = DisplayMode::Graphics;
    std::memset(surface.pixels, 0, sizeof surface.pixels);
    std::memcpy(surface.levels, standard_palette, sizeof surface.levels);
    surface.draw_colour = 15;
    surface.text_colour = 15;
    surface.pen_x = surface.pen_y = 0;
    surface.text_row = surface.text_column = 1;
    surface.cursor_row = surface.cursor_column = 1;
    mark_dirty(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    surface.palette_changed = true;
    return GraphicsTextRows;
}

const char* display_error() { return platform_display_error(); }

void copy_screen(ScreenCopy& copy) {
    std::memcpy(copy.pixels, surface.pixels, sizeof copy.pixels);
    copy.draw_colour = surface.draw_colour;
    copy.text_colour = surface.text_colour;
    copy.pen_x = surface.pen_x;
    copy.pen_y = surface.pen_y;
    copy.text_row = surface.text_row;
    copy.text_column = surface.text_column;
    copy.cursor_row = surface.cursor_row;
    copy.cursor_column = surface.cursor_column;
}

void restore_screen(const ScreenCopy& copy) {
    std::memcpy(surface.pixels, copy.pixels, sizeof surface.pixels);
    surface.draw_colour = copy.draw_colour;
    surface.text_colour = copy.text_colour;
    surface.pen_x = copy.pen_x;
    surface.pen_y = copy.pen_y;
    surface.text_row = copy.text_row;
    surface.text_column = copy.text_column;
    surface.cursor_row = copy.cursor_row;
    surface.cursor_column = copy.cursor_column;
    mark_dirty(0, 0, ScreenWidth - 1, ScreenHeight - 1);
}

void display_text_mode(int16_t mode, int16_t rows) {
    if (mode != ColourTextMode || rows != TextModeRows) return;
    surface.mode = DisplayMode::Text;
    for (auto& row : surface.text_cells)
        for (auto& cell : row) cell = {' ', ClearedTextColour};
    std::memcpy(surface.levels, standard_palette, sizeof surface.levels);
    surface.text_row = surface.text_column = 1;
    surface.cursor_row = surface.cursor_column = 1;
    surface.palette_changed = true;
    surface.text_changed = true;
}

void set_colour(int16_t index) { surface.draw_colour = (index < 0 || index >= PaletteSize) ? 15 : index; }

void remap_palette(int16_t index, int32_t value) {
    if (index < 0 || index >= PaletteSize) return;
    uint8_t red = uint8_t(value & 0xFF);
    uint8_t green = uint8_t((value >> 8) & 0xFF);
    uint8_t blue = uint8_t((value >> 16) & 0xFF);
    if (red > MaxLevel || green > MaxLevel || blue > MaxLevel) return;
    surface.levels[index][0] = red;
    surface.levels[index][1] = green;
    surface.levels[index][2] = blue;
    surface.palette_changed = true;
}

void set_background(int32_t value) { remap_palette(0, value); }

// ---- shapes ----------------------------------------------------------------

void move_to(int16_t x, int16_t y) {
    surface.pen_x = x;
    surface.pen_y = y;
}

void line_to(int16_t x, int16_t y) {
    int x0 = surface.pen_x, y0 = surface.pen_y;
    uint8_t colour = drawing_colour();
    if (y0 == y) {
        span(x0, x, y, colour);
    } else {
        // Bresenham, both ends included.
        int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
        int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            plot(x0, y0, colour);
            if (x0 == x && y0 == y) break;
            int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
    surface.pen_x = x;
    surface.pen_y = y;
}

void draw_rectangle(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    uint8_t colour = drawing_colour();
    if (control == FilledShape) {
        // Clipped once for the whole block of rows: the grid redraw fills
        // 900 small squares, and per-row clipping would dominate it.
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, ScreenWidth - 1);
        bottom = std::min(bottom, ScreenHeight - 1);
        if (left > right || top > bottom) return;
        size_t width = size_t(right - left + 1);
        for (int y = top; y <= bottom; ++y) fill_row(&surface.pixels[y][left], width, colour);
        mark_dirty(left, top, right, bottom);
    } else if (control == OutlineShape) {
        span(left, right, top, colour);
        span(left, right, bottom, colour);
        for (int y = top + 1; y < bottom; ++y) {
            plot(left, y, colour);
            plot(right, y, colour);
        }
    }
}

void set_pixel(int16_t x, int16_t y) { plot(x, y, drawing_colour()); }

// Whether the pixel at offset (dx, dy) from the box's centre belongs to the
// ellipse inscribed in a box of w x h pixels: whether the pixel's square
// reaches into the ellipse. Offsets are doubled so that even-sized boxes,
// whose centre falls between pixels, stay exact; a pixel spans its doubled
// offset +-1. Taking the pixel's nearest point, not its centre, lets a
// thin ellipse reach all four sides of its box.
static bool inside_ellipse(int dx2, int dy2, int w, int h) {
    double nx = double(std::max(std::abs(dx2) - 1, 0)) / w;
    double ny = double(std::max(std::abs(dy2) - 1, 0)) / h;
    return nx * nx + ny * ny < 1.0;
}

void draw_ellipse(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int left = std::min(x1, x2), right = std::max(x1, x2);
    int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (left == right || top == bottom) return;
    int w = right - left + 1, h = bottom - top + 1;
    int centre2_x = left + right, centre2_y = top + bottom; // doubled centre
    uint8_t colour = drawing_colour();
    auto inside = [&](int x, int y) {
        if (x < left || x > right || y < top || y > bottom) return false;
        return inside_ellipse(2 * x - centre2_x, 2 * y - centre2_y, w, h);
    };
    // The outline is the rim of the inscribed pixel set: every pixel inside
    // the ellipse with a side neighbour outside it. It is closed, so a fill
    // from the centre cannot leak.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
                plot(x, y, colour);
    if (control == FilledShape) flood_fill(int16_t(centre2_x / 2), int16_t(centre2_y / 2), colour);
}

// Scanline flood fill with an explicit stack of seeds. A pixel is filled once
// at most (the visited map), so the fill ends even when the fill colour
// already appears inside the area. A pixel is pushed at most once from the
// row above and once from the row below, which bounds the stack. The visited
// map holds the number of the fill that reached the pixel, so it needs no
// clearing between fills (32 bits: it would take years of fills to wrap).
static uint32_t fill_stack[2 * ScreenWidth * ScreenHeight];
static uint32_t fill_visited[ScreenHeight][ScreenWidth];
static uint32_t fill_number;

void flood_fill(int16_t x, int16_t y, int16_t boundary_colour) {
    if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return;
    uint8_t boundary = uint8_t(boundary_colour < 0 || boundary_colour >= PaletteSize ? 15 : boundary_colour);
    uint8_t colour = drawing_colour();
    if (surface.pixels[y][x] == boundary) return;
    if (++fill_number == 0) {
        std::memset(fill_visited, 0, sizeof fill_visited);
        fill_number = 1;
    }
    const uint32_t mark = fill_number;
    auto fillable = [&](int px, int py) { return fill_visited[py][px] != mark && surface.pixels[py][px] != boundary; };
    size_t depth = 0;
    fill_stack[depth++] = uint32_t(y) * ScreenWidth + uint32_t(x);
    while (depth > 0) {
        uint32_t seed = fill_stack[--depth];
        int sy = int(seed / ScreenWidth), sx = int(seed % ScreenWidth);
        if (!fillable(sx, sy)) continue;
        int l = sx, r = sx;
        while (l > 0 && fillable(l - 1, sy)) --l;
        while (r < ScreenWidth - 1 && fillable(r + 1, sy)) ++r;
        std::fill(&fill_visited[sy][l], &fill_visited[sy][r] + 1, mark);
        span(l, r, sy, colour);
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= ScreenHeight) continue;
            bool in_run = false;
            for (int nx = l; nx <= r; ++nx) {
                bool f = fillable(nx, ny);
                // One seed per run of fillable pixels.
                if (f && !in_run && depth < std::size(fill_stack))
                    fill_stack[depth++] = uint32_t(ny) * ScreenWidth + uint32_t(nx);
                in_run = f;
            }
        }
    }
}

// ---- text ------------------------------------------------------------------

void set_text_position(int16_t row, int16_t column) {
    row = std::clamp<int16_t>(row, 1, text_rows());
    column = std::clamp<int16_t>(column, 1, TextColumns);
    surface.text_row = surface.cursor_row = row;
    surface.text_column = surface.cursor_column = column;
}

void set_text_colour(int16_t colour) { surface.text_colour = colour; }

static void scroll_up() {
    if (surface.mode == DisplayMode::Text) {
        std::memmove(surface.text_cells[0], surface.text_cells[1], sizeof(TextCell) * TextColumns * (TextModeRows - 1));
        for (auto& cell : surface.text_cells[TextModeRows - 1]) cell = {' ', ClearedTextColour};
        surface.text_changed = true;
    } else {
        std::memmove(surface.pixels[0], surface.pixels[GlyphHeight],
                     sizeof surface.pixels - sizeof surface.pixels[0] * GlyphHeight);
        std::memset(surface.pixels[ScreenHeight - GlyphHeight], 0, sizeof surface.pixels[0] * GlyphHeight);
        mark_dirty(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    }
}

// Draws one character cell. keep_colour: text mode keeps the cell's colour
// (formatted console output writes characters only).
static void put_cell(int row, int column, uint8_t character, uint8_t colour, bool keep_colour) {
    if (surface.mode == DisplayMode::Text) {
        TextCell& cell = surface.text_cells[row - 1][column - 1];
        cell.character = character;
        if (!keep_colour) cell.colour = colour;
        surface.text_changed = true;
        return;
    }
    int x0 = (column - 1) * GlyphWidth, y0 = (row - 1) * GlyphHeight;
    uint8_t ink = colour > 15 ? 15 : colour;
    for (int gy = 0; gy < GlyphHeight; ++gy) {
        uint8_t bits = font_glyphs[character][gy];
        uint8_t* line = &surface.pixels[y0 + gy][x0];
        for (int gx = 0; gx < GlyphWidth; ++gx) line[gx] = (bits & (0x80 >> gx)) ? ink : 0;
    }
    mark_dirty(x0, y0, x0 + GlyphWidth - 1, y0 + GlyphHeight - 1);
}

// Teletype output at (row, column): both move on, wrapping past column 80 and
// scrolling past the last row.
static void teletype(int16_t& row, int16_t& column, const char* text, size_t length, uint8_t colour, bool keep_colour) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c == '\n') {
            column = 1;
            ++row;
        } else if (c == '\r') {
            column = 1;
        } else {
            put_cell(row, column, c, colour, keep_colour);
            if (++column > TextColumns) {
                column = 1;
                ++row;
            }
        }
        if (row > text_rows()) {
            scroll_up();
            row = text_rows();
        }
    }
}

void out_text(const char* text) {
    if (surface.mode == DisplayMode::None) {
        std::fputs(text, stdout);
        return;
    }
    int16_t row = surface.text_row, column = surface.text_column;
    uint8_t colour = uint8_t(surface.text_colour & 0x0F);
    teletype(row, column, text, std::strlen(text), colour, false);
    surface.text_row = surface.cursor_row = row;
    surface.text_column = surface.cursor_column = column;
}

static void console_write(const char* text, size_t length) {
    if (surface.mode == DisplayMode::None) {
        std::fwrite(text, 1, length, stdout);
        std::fflush(stdout);
        return;
    }
    teletype(surface.cursor_row, surface.cursor_column, text, length, ConsoleColour, true);
}

void print_text(const char* format, ...) {
    // The program's formats are short: a number, a name of 12 characters or
    // a message line. Longer output is cut at the buffer, never overrun.
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    console_write(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

void console_echo(uint8_t code) {
    if (code == EnterKey || code == '\n') {
        char c = char(code);
        console_write(&c, 1);
    } else if (code == BackspaceKey) {
        if (surface.cursor_column > 1) --surface.cursor_column;
    } else if (code >= FirstShownCode && code != DeleteCode) {
        char c = char(code);
        console_write(&c, 1);
    }
}
