// Dithering: the cells of one block whose colours the palette lacks given
// entries so that, seen from a little way off, an area shows the colour it
// had. Both ways work in the palette's own 6-bit levels and within one
// block, never across a sheet, so that each block comes out as it would
// alone and tiles as the game lays it.
#pragma once

#include <cstdint>

#include "blocks/store.h"

enum class Dithering : uint8_t {
    None,      // each cell its nearest entry in levels
    Ordered,   // a threshold pattern fixed to the block's cells
    Diffusion, // Floyd-Steinberg error diffusion, serpentine rows
};

// The ordered pattern: a side that divides 30, so that a block's pattern
// meets itself where the block is tiled. 6 x 6 gives 36 shares of a mix.
constexpr int OrderedPatternSide = 6;
constexpr int OrderedPatternCells = OrderedPatternSide * OrderedPatternSide;
static_assert(BlockSide % OrderedPatternSide == 0, "the pattern has to tile the block");

// The pattern's rank 0..35 of the cell at (column, row) of a block: a cell
// of a mix takes the second entry of the mix when its rank is below that
// entry's share of 36.
int ordered_rank(int column, int row);

// Gives every cell of `block` an entry of `colours`. `fixed[k]` >= 0 is the
// entry cell k takes as it is (a colour the palette has, a transparent
// cell): such a cell is never dithered and takes in and passes on no error.
// A cell with `fixed[k]` < 0 is dithered from its colour `wanted[k]`
// (levels 0..63). Cells are stored column by column as in a Block.
void dither_block(const PaletteEntry wanted[CellsPerBlock], const int16_t fixed[CellsPerBlock], const Palette& colours,
                  Dithering how, Block& block);
