// The display: a 640 x 480 screen of 16 palette colours with a text grid of
// 80 x 30 cells of 8 x 16 pixels over it, and at the end an 80 x 25 colour
// text mode. These are the only drawing operations the editor uses.
//
// Pixel coordinates are x 0..639 from the left and y 0..479 from the top;
// everything drawn is clipped to the screen. Rectangle and ellipse boxes are
// given by two inclusive corners, in any order. Shapes use the drawing colour
// (set_colour), text the text colour (set_text_colour). Text positions are
// 1-based (row, column) and are clamped into the grid.
#pragma once

#include <cstdint>

constexpr int16_t GraphicsMode = 18;  // 640 x 480, 16 colours
constexpr int16_t ColourTextMode = 3; // 80 columns, colour text

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;

constexpr int16_t OutlineShape = 2; // draw_rectangle / draw_ellipse: 1-pixel outline
constexpr int16_t FilledShape = 3;  // draw_rectangle / draw_ellipse: filled

// A rectangle of pixels with inclusive corners (x1, y1) and (x2, y2); empty
// when x1 > x2 or y1 > y2. Screen regions, hit regions and the area that
// changed on the surface are all of this type.
struct PixelRect {
    int16_t x1, y1, x2, y2;

    constexpr bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Sets the graphics mode: screen cleared to colour 0, standard palette, text
// position (1, 1), drawing and text colour 15. Returns the number of text rows
// (30), or 0 when the display cannot be opened; the earlier mode then stays.
int16_t display_open(int16_t mode);

// Why the last display_open returned 0, one line without a newline (the
// desktop's own reason); empty when it has not failed.
const char* display_error();

// Switches to colour text mode with the given number of rows (25): screen
// cleared, standard palette, text position (1, 1).
void display_text_mode(int16_t mode, int16_t rows);

// Drawing colour; a value outside 0..15 means 15.
void set_colour(int16_t index);

// Palette entry `index` <- levels packed as blue * 65536 + green * 256 + red,
// each 0..63. Every pixel of that index changes at once. An index outside
// 0..15 or a level byte above 63 changes nothing.
void remap_palette(int16_t index, int32_t value);

// remap_palette of entry 0.
void set_background(int32_t value);

void move_to(int16_t x, int16_t y);
// Solid line from the current position to (x, y), both ends included; (x, y)
// becomes the current position.
void line_to(int16_t x, int16_t y);

// control OutlineShape: 1-pixel outline through the corners; FilledShape: filled.
void draw_rectangle(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// draw_rectangle of a PixelRect, filled or outlined.
inline void fill_rect(const PixelRect& r) { draw_rectangle(FilledShape, r.x1, r.y1, r.x2, r.y2); }
inline void outline_rect(const PixelRect& r) { draw_rectangle(OutlineShape, r.x1, r.y1, r.x2, r.y2); }

void set_pixel(int16_t x, int16_t y);

// Ellipse inscribed in the box; with FilledShape it is then flood-filled from
// the centre, bounded by the drawing colour. A box of zero width or height
// draws nothing.
void draw_ellipse(int16_t control, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Paints the drawing colour over the area around (x, y) up to pixels of the
// boundary colour. Starting on the boundary colour paints nothing.
void flood_fill(int16_t x, int16_t y, int16_t boundary_colour);

// Text position and console cursor; row and column are clamped into the grid.
void set_text_position(int16_t row, int16_t column);

void set_text_colour(int16_t colour);

// Writes the text one cell per character from the text position: glyph in the
// text colour, the rest of the cell colour 0 (in text mode: character and
// colour). "\n" goes to column 1 of the next row, "\r" to column 1; past
// column 80 it wraps, past the last row the grid scrolls up one row. The text
// position and the console cursor end after the text.
void out_text(const char* text);

// Formatted output ("%d", "%2d", "%s", "%c") at the console cursor, a whole
// cell per character, "\n" to column 1 of the next row. The console cursor
// moves on; the text position stays. On the graphics screen the characters
// are white (colour 15) on colour 0; in text mode each cell keeps its colour.
// With no display open the text goes to standard output.
void print_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The graphics picture and the drawing state (colours, pen, text position,
// console cursor), taken whole and put back whole, as a screen that is shown
// over the editor's for a while and then gives it back exactly.
struct ScreenCopy {
    uint8_t pixels[ScreenHeight][ScreenWidth];
    int16_t draw_colour, text_colour;
    int16_t pen_x, pen_y;
    int16_t text_row, text_column;
    int16_t cursor_row, cursor_column;
};
void copy_screen(ScreenCopy& copy);
// Puts the copy back; every pixel counts as changed.
void restore_screen(const ScreenCopy& copy);
