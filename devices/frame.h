// Turning the surface into window pixels: each screen pixel becomes a
// scale x scale square of 32-bit XRGB pixels (0x00RRGGBB), placed at an offset
// inside the window's framebuffer. Pure memory work, shared by every backend
// and measured by the benchmarks.
#pragma once

#include <cstdint>

#include "devices/colour_levels.h"
#include "devices/surface.h"

struct FrameTarget {
    uint32_t* pixels;       // top-left pixel of the framebuffer
    int pitch;              // pixels from one framebuffer row to the next
    int width, height;      // framebuffer size in pixels
    int scale;              // whole factor, at least 1
    int offset_x, offset_y; // where screen pixel (0, 0) lands
};

// The 16 display palette entries as XRGB pixels.
void frame_colours(const Surface& source, uint32_t colours[PaletteSize]);

// The 80 x 25 text screen is 640 x 400 pixels: each cell's glyph of the
// built-in font in its text colour, the rest of the cell colour 0.
constexpr int TextScreenWidth = TextColumns * GlyphWidth;
constexpr int TextScreenHeight = TextModeRows * GlyphHeight;

// Expands the screen area `area` (screen coordinates, clipped to the screen)
// of the surface into the framebuffer.
void frame_convert(const Surface& source, const FrameTarget& target, PixelRect area);

// Draws the whole text screen (surface.text_cells, in the surface's palette)
// into the framebuffer, as frame_convert does the graphics picture.
void frame_convert_text(const Surface& source, const FrameTarget& target);
