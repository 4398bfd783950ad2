#include "blocks/store.h"

// The default colours use levels 45 and 25 rather than the standard 42 and
// 21, and the bright entries 9..14 have 0 in the components that are off.
const Palette default_palette = {{
    {0, 0, 0},
    {0, 0, 45},
    {0, 45, 0},
    {0, 45, 45},
    {45, 0, 0},
    {45, 0, 45},
    {45, 25, 0},
    {45, 45, 45},
    {25, 25, 25},
    {0, 0, 63},
    {0, 63, 0},
    {0, 63, 63},
    {63, 0, 0},
    {63, 0, 63},
    {63, 63, 0},
    {63, 63, 63},
}};

BlockBank block_bank = {};
Palette palette = default_palette;
EditorState editor = {};

void clear_bank() {
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) block_cell(b, c, r) = 0;
}
