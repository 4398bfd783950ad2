// Colour levels (0..63, six bits, as the VGA DAC and the palette keep them)
// and 8-bit values: the window's pixels, and the pictures and palette files
// of tamsel-blk, so that a colour is the same on the screen and in a file.
// Going up and back down gives every level back unchanged.
#pragma once

#include <cstdint>

// L × 255 / 63, rounded: 0 → 0, 25 → 101, 45 → 182, 63 → 255.
inline uint8_t eight_bit_value(int level) {
    if (level < 0) level = 0;
    if (level > 63) level = 63;
    return uint8_t((level * 255 + 31) / 63);
}

// v × 63 / 255, rounded.
inline int16_t level_of_eight_bit(int value) { return int16_t((value * 63 + 127) / 255); }
