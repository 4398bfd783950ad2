/*
 * Reads text and colours back out of the pixels in the global surface. text_at finds characters by
 * trying glyphs through cell_matches, while ink_at and area_is look at the colour values
 * themselves. Callers keep coordinates on the surface.
 */
#include "tests/fixture.h"

#include "devices/font.h"

// Compares shape only: any nonzero colour counts as ink, so text matches whatever its colour,
// provided its background is colour 0.
static bool cell_matches(int row, int column, uint8_t character) {
    int x0 = (column - 1) * GlyphWidth, y0 = (row - 1) * GlyphHeight;
    for (int gy = 0; gy < GlyphHeight; ++gy)
        for (int gx = 0; gx < GlyphWidth; ++gx) {
            bool ink = surface.pixels[y0 + gy][x0 + gx] != 0;
            // Bit 7 is the leftmost pixel: gx 3 tests 0x10.
            bool glyph = font_glyphs[character][gy] & (0x80 >> gx);
            if (ink != glyph) return false;
        }
    return true;
}

std::string text_at(int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        // Stays '?' when no glyph fits, so a drawn '?' reads the same.
        char found = '?';
        // Blank first: an empty cell matches the blank glyph.
        if (cell_matches(row, column + i, ' ')) {
            found = ' ';
        } else {
            // Ascending order: of identical glyphs the lowest code wins.
            for (int c = 33; c < 127; ++c)
                if (cell_matches(row, column + i, uint8_t(c))) {
                    found = char(c);
                    break;
                }
        }
        text += found;
    }
    return text;
}

uint8_t ink_at(int row, int column) {
    int x0 = (column - 1) * GlyphWidth, y0 = (row - 1) * GlyphHeight;
    for (int gy = 0; gy < GlyphHeight; ++gy)
        for (int gx = 0; gx < GlyphWidth; ++gx)
            if (surface.pixels[y0 + gy][x0 + gx] != 0) return surface.pixels[y0 + gy][x0 + gx];
    return 0;
}

::testing::AssertionResult area_is(int x1, int y1, int x2, int y2, uint8_t colour) {
    // A reversed rectangle, x2 < x1 or y2 < y1, has no pixels and succeeds.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (surface.pixels[y][x] != colour)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(surface.pixels[y][x]) << ", expected "
                       << int(colour) << " in (" << x1 << ", " << y1 << ")-(" << x2 << ", " << y2 << ")";
    return ::testing::AssertionSuccess();
}
