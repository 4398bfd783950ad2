// Code page 437, the PC character set that the font and the keyboard use.
#pragma once

#include <cstdint>

// The Unicode code point that each of the 256 codes shows.
extern const uint16_t cp437_to_unicode[256];

// The code page 437 code of a Unicode code point, or -1 when it has none.
// Codes 0..31 and 127 are never given (they are control keys, not characters).
int unicode_to_cp437(uint32_t code_point);
