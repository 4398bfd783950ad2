// Dithering, on blocks of flat colours and small fixtures: an exact colour is
// never dithered, a colour between two entries comes out as a mix of those
// two in the right shares, the ordered pattern meets itself where a block is
// tiled and belongs to each block (not to the sheet), and diffusion gives the
// entries worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "devices/colour_levels.h"
#include "pictures/dithering.h"
#include "tamsel-blk/sheet_conversion.h"
#include "tests/sheet_picture.h"

namespace {

struct Flat {
    PaletteEntry wanted[CellsPerBlock];
    int16_t fixed[CellsPerBlock];
    explicit Flat(const PaletteEntry& colour) {
        for (PaletteEntry& w : wanted) w = colour;
        for (int16_t& f : fixed) f = -1;
    }
};

int count_of(const Block& block, int16_t entry) {
    int n = 0;
    for (int16_t cell : block.cells) n += cell == entry;
    return n;
}

const Dithering both_ways[] = {Dithering::Ordered, Dithering::Diffusion};
const char* name_of(Dithering how) { return how == Dithering::Ordered ? "ordered" : "diffusion"; }

TEST(Dithering, AFlatColourBetweenTwoEntriesMixesThemInTheRightShares) {
    struct Case {
        PaletteEntry colour;
        int16_t first, second; // the two entries it lies between (start-up palette)
        int second_share;      // cells of 900 that are rightly the second
    };
    const Case cases[] = {
        {{0, 0, 15}, 0, 1, 300},   // a third of the way from black to blue (45)
        {{0, 0, 30}, 0, 1, 600},   // two thirds
        {{54, 0, 0}, 4, 12, 450},  // halfway from red (45) to bright red (63)
        {{35, 35, 35}, 8, 7, 450}, // halfway from dark grey (25) to grey (45)
        {{63, 63, 6}, 14, 15, 86}, // near yellow: a tenth of the way to white, rounded share
    };
    for (const Case& c : cases) {
        for (Dithering how : both_ways) {
            SCOPED_TRACE(testing::Message()
                         << name_of(how) << " of " << c.colour.red << " " << c.colour.green << " " << c.colour.blue);
            Flat flat(c.colour);
            Block block;
            dither_block(flat.wanted, flat.fixed, default_palette, how, block);
            int first = count_of(block, c.first), second = count_of(block, c.second);
            EXPECT_EQ(first + second, CellsPerBlock) << "only the two entries are used";
            EXPECT_NEAR(second, c.second_share, CellsPerBlock / 10) << "cells of entry " << c.second;
            if (how == Dithering::Ordered) {
                EXPECT_NEAR(second, c.second_share, CellsPerBlock / 36 / 2 + 1) << "a share of 36ths";
            }
        }
    }
}

TEST(Dithering, ColoursOfThePaletteAreNeverDithered) {
    // Every cell an exact start-up colour (fixed), but for one column of a
    // colour between two entries: the fixed cells keep their entries, take
    // in no error and pass on none.
    for (Dithering how : both_ways) {
        SCOPED_TRACE(name_of(how));
        Flat flat({0, 0, 15});
        for (int k = 0; k < CellsPerBlock; ++k)
            if (k / BlockSide != 12) flat.fixed[k] = int16_t(k % 16);
        Block block;
        dither_block(flat.wanted, flat.fixed, default_palette, how, block);
        for (int k = 0; k < CellsPerBlock; ++k) {
            if (k / BlockSide == 12)
                ASSERT_TRUE(block.cells[k] == 0 || block.cells[k] == 1) << "cell " << k << " is " << block.cells[k];
            else
                ASSERT_EQ(block.cells[k], k % 16) << "cell " << k;
        }
    }
}

TEST(Dithering, TheOrderedPatternMeetsItselfWhereTheBlockIsTiled) {
    // A block tiled is seamless when its cells repeat every pattern side
    // across the block's own edges: cell (c, r) is cell (c + 6, r) and
    // (c, r + 6), wrapping around from 29 to 0.
    for (PaletteEntry colour : {PaletteEntry{0, 0, 15}, PaletteEntry{20, 40, 10}, PaletteEntry{50, 5, 33}}) {
        Flat flat(colour);
        Block block;
        dither_block(flat.wanted, flat.fixed, default_palette, Dithering::Ordered, block);
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) {
                int16_t here = block.cells[BlockSide * c + r];
                ASSERT_EQ(here, block.cells[BlockSide * ((c + OrderedPatternSide) % BlockSide) + r])
                    << "column " << c << " row " << r;
                ASSERT_EQ(here, block.cells[BlockSide * c + (r + OrderedPatternSide) % BlockSide])
                    << "column " << c << " row " << r;
            }
        EXPECT_GT(count_of(block, block.cells[0]), 0);
        EXPECT_LT(count_of(block, block.cells[0]), CellsPerBlock) << "the colour is mixed";
    }
}

// Diffusion worked out by hand. Cells (0..3, 0) and (0..3, 1) want blue 15
// (levels 0 0 15); every other cell is fixed at entry 0, so no error comes
// in from or goes out to them. Blue 15 lies between entries 0 (blue 0) and
// 1 (blue 45), the nearest pair it lies between (9, blue 63, is farther), so
// each cell chooses between those two, and everything happens along blue;
// the weights are 7/16 ahead, 3/16 below behind, 5/16 below, 1/16 below
// ahead.
// Row 0, left to right:
//   (0,0): 15 -> entry 0, error 15: (1,0) +6.5625; (0,1) +4.6875, (1,1) +0.9375.
//   (1,0): 21.5625 -> 0 (23.44 from 45), error 21.5625: (2,0) +9.4336;
//          (0,1) +4.0430, (1,1) +6.7383, (2,1) +1.3477.
//   (2,0): 24.4336 -> entry 1 (20.57 from 45, 24.43 from 0), error -20.5664:
//          (3,0) -8.9978; (1,1) -3.8562, (2,1) -6.4270, (3,1) -1.2854.
//   (3,0): 6.0022 -> 0, error 6.0022: (4,0) fixed; (2,1) +1.1254, (3,1) +1.8757.
// Row 1 now holds (0,1) 8.7305, (1,1) 3.8196, (2,1) -3.9539, (3,1) 0.5903;
// right to left:
//   (3,1): 15.5903 -> 0, error 15.5903: (2,1) +6.8208.
//   (2,1): 17.8668 -> 0, error 17.8668: (1,1) +7.8167.
//   (1,1): 26.6363 -> entry 1 (18.36 from 45), error -18.3637: (0,1) -8.0341.
//   (0,1): 15.6964 -> 0.
TEST(Dithering, DiffusionGivesTheEntriesWorkedOutByHand) {
    Flat flat({0, 0, 15});
    for (int k = 0; k < CellsPerBlock; ++k) {
        int c = k / BlockSide, r = k % BlockSide;
        if (c > 3 || r > 1) flat.fixed[k] = 0;
    }
    Block block;
    dither_block(flat.wanted, flat.fixed, default_palette, Dithering::Diffusion, block);
    const int16_t expected[2][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(block.cells[BlockSide * c + r], expected[r][c]) << c << ", " << r;
    EXPECT_EQ(count_of(block, 0), CellsPerBlock - 2);
}

std::array<uint8_t, 4> opaque(const PaletteEntry& e) {
    return {eight_bit_value(e.red), eight_bit_value(e.green), eight_bit_value(e.blue), 255};
}

TEST(Dithering, ImportDithersOnlyTheColoursThePaletteLacksAndCountsThem) {
    // A gap of 1 puts block 2 at x = 31: a pattern fixed to the sheet would
    // give it other cells than block 1.
    const SheetShape shape = {BlocksInBank, SheetLayout::Row, 1, 1};
    // The left half of every block a start-up colour, the right half blue 15.
    PngPicture picture = rgb_picture(shape, [](int position, int c, int r) {
        return c < 15 ? opaque(default_palette.entries[(position + c + r) % 16]) : opaque({0, 0, 15});
    });
    for (Dithering how : {Dithering::None, Dithering::Ordered, Dithering::Diffusion}) {
        SCOPED_TRACE(how == Dithering::None ? "none" : name_of(how));
        ImportChoices choices;
        choices.nearest = true;
        choices.dither = how;
        BlockBank bank = {};
        Palette colours = default_palette;
        ImportResult result;
        ASSERT_TRUE(import_picture(picture, choices, bank, colours, result)) << result.error;
        EXPECT_EQ(result.nearest_cells, BlocksInBank * 15 * BlockSide);
        for (int b = 0; b < BlocksInBank; ++b)
            for (int c = 0; c < BlockSide; ++c)
                for (int r = 0; r < BlockSide; ++r) {
                    int16_t cell = bank.blocks[b].cells[BlockSide * c + r];
                    if (c < 15) {
                        ASSERT_EQ(cell, (b + c + r) % 16) << "block " << b << " column " << c << " row " << r;
                    } else if (how == Dithering::Ordered) {
                        ASSERT_EQ(cell, bank.blocks[0].cells[BlockSide * c + r])
                            << "the pattern is each block's own: block " << b << " column " << c << " row " << r;
                    } else if (how == Dithering::None) {
                        ASSERT_EQ(cell, 0) << "blue 15 is nearest black";
                    }
                }
        if (how != Dithering::None) {
            int blue = 0;
            for (const Block& block : bank.blocks) blue += count_of(block, 1);
            EXPECT_NEAR(blue, BlocksInBank * 150, BlocksInBank * 45) << "a third of the right halves";
        }
    }
}

} // namespace
