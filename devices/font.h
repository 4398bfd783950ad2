// The 8 x 16 glyphs of the 256 code page 437 characters, one byte per glyph
// row, most significant bit leftmost. Generated at build time from a console
// font (see tools/make_font.cpp).
#pragma once

#include <cstdint>

extern const uint8_t font_glyphs[256][16];
