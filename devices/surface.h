// The display surface behind display.h: the picture the editor draws into,
// kept in memory as colour indices, with the palette of 6-bit levels and the
// text grid state. A VGA card in mode 12h held the same things in its planes
// and DAC registers; here they are plain arrays, and a backend turns them into
// window pixels (devices/frame.h).
//
// Only devices/ and the tests read this; the editor draws through display.h.
#pragma once

#include <cstdint>

#include "devices/display.h"

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 16;
constexpr int TextColumns = 80;
constexpr int GraphicsTextRows = 30;
constexpr int TextModeRows = 25;
constexpr int PaletteSize = 16;
constexpr int MaxLevel = 63;

enum class DisplayMode : uint8_t { None, Graphics, Text };

struct TextCell {
    uint8_t character; // code page 437
    uint8_t colour;    // text colour 0..15 on black
};

// The rectangle of changed pixels is a PixelRect (devices/display.h); the
// web backend still calls it by this name.

struct Surface {
    DisplayMode mode;                               // what the display shows now
    uint8_t pixels[ScreenHeight][ScreenWidth];      // graphics picture, colour indices 0..15
    uint8_t levels[PaletteSize][3];                 // display palette: red, green, blue 0..63
    TextCell text_cells[TextModeRows][TextColumns]; // the 80 x 25 text screen

    int16_t draw_colour;               // colour of shapes
    int16_t text_colour;               // colour of out_text
    int16_t pen_x, pen_y;              // current position of move_to / line_to
    int16_t text_row, text_column;     // text position, 1-based
    int16_t cursor_row, cursor_column; // console cursor, 1-based

    PixelRect dirty;      // pixels changed since the backend last presented
    bool palette_changed; // a palette entry changed since the last present
    bool text_changed;    // the text screen changed since the last present
};

extern Surface surface;

// Rows of the text grid in the current mode (30 in graphics, 25 in text mode).
int16_t text_rows();

// What a backend's present has to show: the area changed since the last
// present, or the whole screen when `everything` (a palette change, a lost
// picture). Always on the screen; x1 > x2 when nothing is to be shown.
PixelRect area_to_present(bool everything);

// Forgets what has changed; the backend calls it once it has shown everything.
void surface_mark_presented();

// Puts the surface back to its state at program start (no display open).
void reset_surface();

// The 16 EGA colours as levels 0..63, loaded by display_open and display_text_mode.
extern const uint8_t standard_palette[PaletteSize][3];

// The echo of a key read with echo: a character at the console cursor;
// Enter returns the cursor to column 1, Backspace moves it back one cell;
// other control codes show nothing.
void console_echo(uint8_t code);
