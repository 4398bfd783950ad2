// How import maps a picture's pixels to palette entries: by colour, by index
// when the picture carries the file's own palette, with the picture's colours
// as the palette, the nearest entry, transparent pixels, and the errors that
// say which cell and colour are wrong.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "blocks/store.h"
#include "devices/colour_levels.h"
#include "tamsel-blk/sheet_conversion.h"
#include "tests/sheet_picture.h"

namespace {

// Palette entries hold levels from 0 to 63, pictures hold 8-bit values. The pictures are drawn
// with the program's own conversion, so each colour rounds back to the level it came from.
PngColour colour_of(const PaletteEntry& e) {
    return {eight_bit_value(e.red), eight_bit_value(e.green), eight_bit_value(e.blue)};
}

// The same colour as a pixel for rgb_picture, with full alpha so that it never counts as
// transparent.
std::array<uint8_t, 4> opaque(const PaletteEntry& e) {
    PngColour c = colour_of(e);
    return {c.red, c.green, c.blue, 255};
}

// The steps differ for each direction: 1 to the next column, 2 to the next row, 5 to the next
// block. Columns taken for rows, or one block for another, therefore give wrong entries. Block 1
// starts at 5, for example.
int16_t pattern(int position, int c, int r) { return int16_t((position * 5 + c + 2 * r) % 16); }

// Eight blocks side by side at scale 1 with no gap, 240 x 30 pixels.
const SheetShape row = {BlocksInBank, SheetLayout::Row, 1, 0};
// At scale 2 a cell is a square of four pixels and the block 60 x 60, so these tests also cover
// the step from pixels to cells.
const SheetShape one_block = {1, SheetLayout::Row, 2, 0};

// Runs one import as it is constructed, into an empty bank with the start-up palette, and keeps
// what came out. The member initialisers run before the constructor's body, so the import meets a
// bank of zeros. Tests that need another bank or palette to begin with call import_picture
// themselves.
struct Import {
    BlockBank bank = {};
    Palette colours = default_palette;
    ImportResult result;
    bool ok = false;
    Import(const PngPicture& picture, const ImportChoices& choices) {
        ok = import_picture(picture, choices, bank, colours, result);
    }
    // Blocks, columns and rows count from 0 here. The error texts count blocks from 1 but columns
    // and rows from 0, so b = 2 is "block 3".
    int16_t cell(int b, int c, int r) const { return bank.blocks[b].cells[BlockSide * c + r]; }
};

} // namespace

TEST(SheetImport, RgbColoursMapToTheirEntries) {
    PngPicture picture = rgb_picture(
        row, [](int p, int c, int r) { return opaque(default_palette.entries[pattern(p, c, r)]); });
    Import in(picture, {});
    ASSERT_TRUE(in.ok) << in.result.error;
    // rgb_picture fills in pixels only, with no palette or indices, so colour is all there is to
    // go by.
    EXPECT_FALSE(in.result.by_index);
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r)
                ASSERT_EQ(in.cell(b, c, r), pattern(b, c, r)) << b << " " << c << " " << r;
}

TEST(SheetImport, ColoursThatRoundToTheSameLevelsMatch) {
    // #fe0000 and #ff0101 are both levels (63, 0, 0): entry 12.
    PngPicture picture = rgb_picture(one_block, [](int, int c, int) {
        // The alpha of 200 is part of the case: from 128 up a pixel counts as opaque, and its
        // colour is taken as it stands, not blended.
        return c % 2 ? std::array<uint8_t, 4>{0xFE, 0, 0, 255} : std::array<uint8_t, 4>{0xFF, 1, 1, 200};
    });
    Import in(picture, {});
    ASSERT_TRUE(in.ok) << in.result.error;
    EXPECT_EQ(in.cell(0, 0, 0), 12);
    EXPECT_EQ(in.cell(0, 1, 0), 12);
}

TEST(SheetImport, AColourNotInThePaletteNamesTheCountTheFirstCellAndTheColour) {
    PngPicture picture = rgb_picture(row, [](int p, int c, int r) {
        // Six blocks (2 to 7) with 23 rows each (7 to 29) in one column make the 138 cells of the
        // message. The first of them is at position 2, reported as block 3.
        if (p >= 2 && c == 4 && r >= 7) return std::array<uint8_t, 4>{0x12, 0x34, 0x56, 255};
        return opaque(default_palette.entries[0]);
    });
    Import in(picture, {});
    ASSERT_FALSE(in.ok);
    EXPECT_NE(in.result.error.find("138 cells have a colour that is not in the palette"), std::string::npos)
        << in.result.error;
    EXPECT_NE(in.result.error.find("block 3, column 4, row 7: #123456"), std::string::npos) << in.result.error;
    EXPECT_EQ(in.cell(0, 0, 0), 0) << "nothing changes on an error";

    ImportChoices nearest;
    // The same picture is no longer refused: cells without an exact entry get the closest one and
    // are counted, and cells with one are left out of the count.
    nearest.nearest = true;
    Import near(picture, nearest);
    ASSERT_TRUE(near.ok) << near.result.error;
    EXPECT_EQ(near.result.nearest_cells, 138);
    // #123456 is nearest to entry 8, #656565: 83² + 49² + 15² = 9515, against
    // 10424 for black (entry 0) and 12244 for #0000b6 (entry 1).
    EXPECT_EQ(near.cell(2, 4, 7), 8);
    EXPECT_EQ(near.cell(0, 0, 0), 0) << "a colour in the palette keeps its entry";
}

TEST(SheetImport, PaletteImageTakesThePicturesColoursInTheOrderMet) {
    const std::array<uint8_t, 4> colours[] = {{10, 20, 30, 255}, {200, 100, 0, 255}, {255, 255, 255, 255}};
    // Block 0 shows the three colours in columns 0, 1 and 2, so they are met in the array's order
    // and take entries 0, 1 and 2.
    PngPicture picture = rgb_picture(row, [&](int p, int c, int) { return colours[(p + c) % 3]; });
    ImportChoices choices;
    choices.palette = PaletteSource::Image;
    Import in(picture, choices);
    ASSERT_TRUE(in.ok) << in.result.error;
    EXPECT_EQ(in.result.picture_colours, 3);
    // The 8-bit values rounded to levels: 10, 20, 30 -> 2, 5, 7; 200, 100 -> 49, 25; 255 -> 63.
    const int16_t levels[3][3] = {{2, 5, 7}, {49, 25, 0}, {63, 63, 63}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.colours.entries[i].red, levels[i][0]) << i;
        EXPECT_EQ(in.colours.entries[i].green, levels[i][1]) << i;
        EXPECT_EQ(in.colours.entries[i].blue, levels[i][2]) << i;
    }
    EXPECT_EQ(in.colours.entries[3].red, default_palette.entries[3].red) << "the entries beyond stay";
    // Block 1 begins one colour further on: (1 + 0) % 3 is 1 at column 0, and (1 + 1) % 3 is 2 at
    // column 1.
    EXPECT_EQ(in.cell(1, 0, 0), 1);
    EXPECT_EQ(in.cell(1, 1, 0), 2);
}

TEST(SheetImport, PaletteImageOfStartUpColoursKeepsTheirEntriesAndSaysNothing) {
    // Entries 12, 3 and 15 of the start-up palette, met in that order.
    const int used[] = {12, 3, 15};
    PngPicture picture = rgb_picture(
        row, [&](int p, int c, int) { return opaque(default_palette.entries[used[(p + c) % 3]]); });
    ImportChoices choices;
    choices.palette = PaletteSource::Image;
    Import in(picture, choices);
    ASSERT_TRUE(in.ok) << in.result.error;
    EXPECT_EQ(in.cell(0, 0, 0), 12);
    EXPECT_EQ(in.cell(0, 1, 0), 3);
    EXPECT_EQ(in.cell(0, 2, 0), 15);
    EXPECT_EQ(in.result.picture_colours, 3);
    // The message may read notices[0] because it is evaluated only when the check fails, and then
    // the list has an element.
    EXPECT_TRUE(in.result.notices.empty()) << in.result.notices[0];

    // Into a file with its own palette: the three entries become the start-up
    // colours, the others stay the file's.
    BlockBank bank = {};
    Palette colours;
    // Greys that carry their own number: entry 5 is (5, 5, 5), so an entry that was replaced can
    // be told from one that was left.
    for (int i = 0; i < PaletteEntries; ++i) colours.entries[i] = {int16_t(i), int16_t(i), int16_t(i)};
    ImportResult result;
    ASSERT_TRUE(import_picture(picture, choices, bank, colours, result)) << result.error;
    // Column 1, row 0 shows the second colour, start-up entry 3. It is stored as 3, although it
    // was met second and entry 3 of this file was a grey.
    EXPECT_EQ(bank.blocks[0].cells[BlockSide * 1], 3);
    EXPECT_EQ(colours.entries[12].red, 63);
    EXPECT_EQ(colours.entries[12].green, 0);
    EXPECT_EQ(colours.entries[3].green, 45);
    EXPECT_EQ(colours.entries[5].red, 5) << "an entry the picture does not use stays";
    EXPECT_TRUE(result.notices.empty());
}

TEST(SheetImport, PaletteImageRefusesMoreThanSixteenColours) {
    // The reds go from 0 to 232 in steps of 8. One step is almost two levels, so all 30 stay
    // different after rounding and the count does not depend on where it is taken.
    PngPicture picture = rgb_picture(row, [](int, int c, int) {
        return std::array<uint8_t, 4>{uint8_t(8 * c), 0, 0, 255};
    });
    ImportChoices choices;
    choices.palette = PaletteSource::Image;
    Import in(picture, choices);
    ASSERT_FALSE(in.ok);
    EXPECT_NE(in.result.error.find("the picture has 30 colours; --palette image takes at most 16"), std::string::npos)
        << in.result.error;
}

TEST(SheetImport, TransparentPixelsAreAnErrorUnlessAnEntryIsNamed) {
    PngPicture picture = rgb_picture(one_block, [](int, int c, int r) {
        // Alpha 127 and 128 stand on the two sides of the limit. The first cell covers four pixels
        // at scale 2 but is reported as one cell.
        if (c == 3 && r == 2) return std::array<uint8_t, 4>{255, 255, 255, 127};
        if (c == 3 && r == 3) return std::array<uint8_t, 4>{0, 0, 0, 128}; // opaque enough: black
        return opaque(default_palette.entries[2]);
    });
    ImportChoices choices;
    // Counted from 0, so the picture goes into the fifth block and the message says block 5.
    choices.block = 4;
    Import refused(picture, choices);
    ASSERT_FALSE(refused.ok);
    EXPECT_NE(
        refused.result.error.find("1 cell is transparent (alpha below 128), the first at block 5, column 3, row 2"),
        std::string::npos)
        << refused.result.error;
    // Naming an entry turns the refusal into a value: the transparent cell becomes 11, whatever
    // colour lies under its alpha.
    choices.transparent = 11;
    Import in(picture, choices);
    ASSERT_TRUE(in.ok) << in.result.error;
    EXPECT_EQ(in.cell(4, 3, 2), 11);
    EXPECT_EQ(in.cell(4, 3, 3), 0);
    EXPECT_EQ(in.cell(4, 0, 0), 2);
    // The flags mark the blocks the picture supplied, here the fifth alone.
    EXPECT_TRUE(in.result.imported[4]);
    EXPECT_FALSE(in.result.imported[0]);
}

TEST(SheetImport, EntriesOfTheSameColourGiveTheLowerAndSaySo) {
    Palette colours = default_palette;
    // Entries 4 and 13 now share a colour, and an RGB picture cannot say which was meant. The odd
    // columns are drawn from 13 and must come back as 4.
    colours.entries[13] = colours.entries[4];
    PngPicture picture = rgb_picture(one_block,
                                     [&](int, int c, int) { return opaque(colours.entries[c % 2 ? 13 : 7]); });
    BlockBank bank = {};
    ImportResult result;
    ASSERT_TRUE(import_picture(picture, {}, bank, colours, result)) << result.error;
    EXPECT_EQ(bank.blocks[0].cells[BlockSide * 1], 4);
    ASSERT_EQ(result.notices.size(), 1u);
    EXPECT_NE(result.notices[0].find("palette entries 4 and 13 are the same colour"), std::string::npos)
        << result.notices[0];
}

TEST(SheetImport, AReorderedOrShortenedPicturePaletteMapsByColour) {
    // The picture's palette: entries 15, 0, 4 of the file's only, in that order.
    const int order[] = {15, 0, 4};
    PngPicture picture = rgb_picture(
        row, [&](int p, int c, int r) { return opaque(default_palette.entries[order[(p + c + r) % 3]]); });
    // rgb_picture makes no indexed pictures, so the palette and the indices are added by hand.
    // Each index is found from its pixel's colour, which keeps the two descriptions of the picture
    // in agreement.
    picture.indexed = true;
    for (int i : order) picture.palette.push_back(colour_of(default_palette.entries[i]));
    picture.indices.resize(size_t(picture.width) * picture.height);
    for (size_t i = 0; i < picture.indices.size(); ++i) {
        const uint8_t* p = &picture.rgba[4 * i];
        for (uint8_t k = 0; k < 3; ++k)
            if (picture.palette[k].red == p[0] && picture.palette[k].green == p[1] && picture.palette[k].blue == p[2])
                picture.indices[i] = k;
    }
    // The file's palette is kept, no single block is chosen and no entry is named for transparent
    // pixels.
    Import in(picture, ImportChoices{-1, PaletteSource::Keep, false, -1});
    ASSERT_TRUE(in.ok) << in.result.error;
    // Taking the indices as entries would be wrong here: the first cell has index 0 in the picture
    // but is entry 15 in the file.
    EXPECT_FALSE(in.result.by_index);
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) ASSERT_EQ(in.cell(b, c, r), order[(b + c + r) % 3]);
}

TEST(SheetImport, BlockKOfASheetReplacesOnlyThatBlock) {
    PngPicture picture = rgb_picture(row, [](int p, int, int) { return opaque(default_palette.entries[p + 1]); });
    BlockBank bank = {};
    // 15 is not among the entries 1 to 8 that the sheet is drawn with, so a block that should have
    // stayed is recognised at once.
    for (Block& block : bank.blocks)
        for (int16_t& cell : block.cells) cell = 15;
    Palette colours = default_palette;
    ImportChoices choices;
    choices.block = 6;
    ImportResult result;
    ASSERT_TRUE(import_picture(picture, choices, bank, colours, result)) << result.error;
    // Each block of the sheet is of one colour, so any cell will do; 77 is column 2, row 17. Block
    // 6 takes the picture at its own place in the sheet, drawn with entry 6 + 1 = 7.
    for (int b = 0; b < BlocksInBank; ++b) EXPECT_EQ(bank.blocks[b].cells[77], b == 6 ? 7 : 15) << "block " << b + 1;
}

TEST(SheetImport, WrongSizesSayWhichSizesFit) {
    PngPicture picture;
    picture.width = 100;
    picture.height = 40;
    // The pixels match the stated width and height, so the size alone is what the import can
    // object to.
    picture.rgba.assign(100 * 40 * 4, 255);
    Import in(picture, {});
    ASSERT_FALSE(in.ok);
    // The message has to give the size it got and examples that fit: one block at scale 3 and 4, a
    // row at scale 1 and 2, and a grid of four by two.
    for (const char* size : {"100 x 40", "90 x 90", "120 x 120", "240 x 30", "480 x 60", "120 x 60"})
        EXPECT_NE(in.result.error.find(size), std::string::npos) << size << " in: " << in.result.error;
}

TEST(SheetImport, ASquareOfTwoColoursIsNamed) {
    PngPicture picture = rgb_picture(one_block, [](int, int, int) { return opaque(default_palette.entries[1]); });
    // One pixel of column 6, row 9 (at scale 2) in another colour.
    size_t x = 6 * 2 + 1, y = 9 * 2 + 1;
    // Pixel (13, 19) is the lower right one of the four in its square. Reading only the first
    // pixel of each square would miss it. Setting the red byte is enough, since entry 1 is #0000b6
    // with no red.
    picture.rgba[4 * (y * picture.width + x)] = 255;
    Import in(picture, {});
    ASSERT_FALSE(in.ok);
    EXPECT_NE(in.result.error.find("60 x 60, the size of one block at scale 2"), std::string::npos) << in.result.error;
    EXPECT_NE(in.result.error.find("block 1, column 6, row 9 is not one colour"), std::string::npos) << in.result.error;
}
