// Export then import gives back the same 14,496 bytes, for a table of files
// and for random ones, in every layout, with gaps and at every scale tried;
// and the sheet sizes that import recognises.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "blocks/store.h"
#include "files/block_image.h"
#include "pictures/block_sheet.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/sheet_conversion.h"
#include "tests/memory_file.h"

namespace {

// What a block file holds, with a name that serves only the failure messages.
struct BlockFile {
    std::string name;
    BlockBank bank;
    Palette colours;
};

// Export to PNG bytes, read them back and import into an empty file.
bool round_trip(const BlockFile& file, const SheetShape& shape, int block, std::vector<uint8_t>& image,
                std::string& error) {
    std::vector<uint8_t> png;
    int odd = 0;
    if (!encode_sheet_png(file.bank, file.colours, shape, block, png, odd, error)) return false;
    // The picture is read through a stream, as read_png expects, but from the bytes just made.
    // errno is read straight after a failure, before another call can change it.
    FILE* in = stream_of_bytes(png.data(), png.size());
    if (!in) {
        error = std::string("no temporary stream for the picture: ") + std::strerror(errno);
        return false;
    }
    PngPicture picture;
    // The outcome is kept rather than tested at once, so that the stream is closed on both paths.
    bool read = read_png(in, DefaultPngLimits, picture, error);
    std::fclose(in);
    if (!read) return false;
    // The target starts empty and with the start-up palette, so whatever else comes back must have
    // travelled in the picture.
    BlockBank bank = {};
    Palette colours = default_palette;
    ImportChoices choices;
    // The file's colours are to come back too, so the palette is taken from the picture. Keeping
    // the target's would lose every palette that differs from the start-up one.
    choices.palette = PaletteSource::Image;
    // A sheet of one block must be told where it belongs; -1 lets a sheet of eight fill them all.
    choices.block = shape.blocks == 1 ? block : -1;
    ImportResult result;
    if (!import_picture(picture, choices, bank, colours, result)) {
        error = result.error;
        return false;
    }
    if (shape.blocks == 1) {
        // Only one block travels; the others come from the original here.
        for (int b = 0; b < BlocksInBank; ++b)
            if (b != block) bank.blocks[b] = file.bank.blocks[b];
    }
    // The comparison is made on the bytes of a saved file, which covers cells and palette
    // together.
    image = block_file_bytes(bank, colours);
    return true;
}

// The offset of the first byte that differs, or -1.
long first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // When one list is the beginning of the other, the loop finds nothing and the shorter length
    // is the answer: {1, 2} against {1, 2, 3} gives 2. Only lists of equal length and content give
    // -1.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

// Eight files, each aimed at something a picture could lose: a level that does not survive the
// change to 8 bits and back, a cell value, or the difference between entries that look alike.
std::vector<BlockFile> table_of_files() {
    std::vector<BlockFile> files;
    files.push_back({"start-up (empty blocks, default palette)", BlockBank{}, default_palette});
    // Every level 0..63, 48 to a palette, in four files.
    for (int start : {0, 16, 32, 48}) {
        BlockFile f = {"levels from " + std::to_string(start), BlockBank{}, {}};
        // Entry i takes three levels in a row, so a palette holds 48 neighbouring levels and wraps
        // at 64: from 32 it has 32 to 63 and then 0 to 15.
        for (int i = 0; i < PaletteEntries; ++i)
            f.colours.entries[i] = {int16_t((start + 3 * i) % 64), int16_t((start + 3 * i + 1) % 64),
                                    int16_t((start + 3 * i + 2) % 64)};
        for (int b = 0; b < BlocksInBank; ++b)
            for (int c = 0; c < CellsPerBlock; ++c) f.bank.blocks[b].cells[c] = int16_t((b + c) % 16);
        files.push_back(f);
    }
    // Every cell value in every block, with the default palette.
    BlockFile every = {"every cell value", BlockBank{}, default_palette};
    // A step down adds 3 and a step across adds 1, so an exchange of rows and columns changes the
    // bytes.
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r)
                every.bank.blocks[b].cells[BlockSide * c + r] = int16_t((b + c + 3 * r) % 16);
    files.push_back(every);
    // Entries of the same colour: the cells keep which of them they had.
    BlockFile same = every;
    same.name = "entries 3, 9 and 12 the same colour";
    // Matching by colour would give the lower entry, 3, for cells that hold 9 or 12. This file
    // comes back whole only if the picture's indices are used.
    same.colours.entries[9] = same.colours.entries[12] = same.colours.entries[3];
    files.push_back(same);
    // One colour everywhere, all 16 entries black.
    BlockFile black = {"one colour, a black palette", BlockBank{}, {}};
    // Only block 5 has cells other than 0, and its 15s look the same as the 0s around them.
    for (int c = 0; c < CellsPerBlock; ++c) black.bank.blocks[5].cells[c] = 15;
    files.push_back(black);
    return files;
}

// 44 shapes: five of one block, 36 from three layouts, three scales and four gaps, and three large
// ones. The largest scale and gap are included because limits are where an export and an import
// can disagree.
std::vector<SheetShape> shapes_to_try() {
    std::vector<SheetShape> shapes;
    for (int scale : {1, 2, 3, 7, MaxSheetScale}) shapes.push_back({1, SheetLayout::Row, scale, 0});
    for (SheetLayout layout : {SheetLayout::Row, SheetLayout::Column, SheetLayout::Grid})
        for (int scale : {1, 2, 5})
            for (int gap : {0, 1, 3, MaxSheetGap}) shapes.push_back({BlocksInBank, layout, scale, gap});
    for (SheetLayout layout : {SheetLayout::Row, SheetLayout::Column, SheetLayout::Grid})
        shapes.push_back({BlocksInBank, layout, 16, 7});
    return shapes;
}

} // namespace

TEST(SheetRoundTrip, TableOfFilesInEveryShape) {
    int trips = 0;
    for (const BlockFile& file : table_of_files()) {
        std::vector<uint8_t> original = block_file_bytes(file.bank, file.colours);
        for (const SheetShape& shape : shapes_to_try()) {
            // One-block shapes are tried with each of the eight blocks. A whole sheet needs one
            // pass, and round_trip ignores the block number for its import.
            for (int block = 0; block < (shape.blocks == 1 ? BlocksInBank : 1); ++block) {
                // Block 5 is the one kept because it is the block that is not empty in the black
                // file.
                if (shape.blocks == 1 && shape.scale == MaxSheetScale && block != 5) continue; // one large is enough
                std::vector<uint8_t> back;
                std::string error;
                ASSERT_TRUE(round_trip(file, shape, block, back, error))
                    << file.name << ", " << describe_sheet(shape) << ": " << error;
                long at = first_difference(original, back);
                ASSERT_EQ(at, -1) << file.name << ", " << describe_sheet(shape) << ", block " << block + 1
                                  << ": first difference at byte " << at;
                ++trips;
            }
        }
    }
    // Puts the count in the test report: 72 trips a file, 576 in all.
    RecordProperty("round_trips", trips);
}

TEST(SheetRoundTrip, RandomFiles) {
    // The seed is fixed and the standard defines this generator's sequence, so a failing "random
    // file 17" is the same file on the next run. Adding or moving a call to random() changes all
    // files after it.
    std::mt19937 random(20261220);
    std::vector<SheetShape> shapes = shapes_to_try();
    for (int n = 0; n < 60; ++n) {
        BlockFile file = {"random file " + std::to_string(n), BlockBank{}, {}};
        for (Block& block : file.bank.blocks)
            for (int16_t& cell : block.cells) cell = int16_t(random() % 16);
        // Values inside braces are evaluated from left to right, so red, green and blue draw their
        // numbers in a fixed order.
        for (PaletteEntry& e : file.colours.entries)
            e = {int16_t(random() % 64), int16_t(random() % 64), int16_t(random() % 64)};
        // Now and then a palette of few distinct colours, so that entries repeat.
        if (n % 5 == 0)
            for (int i = 4; i < PaletteEntries; ++i) file.colours.entries[i] = file.colours.entries[random() % 4];
        SheetShape shape = shapes[random() % shapes.size()];
        // Large scales are drawn again from 1 to 8, which keeps the pictures small; layout and gap
        // stay as chosen.
        if (shape.scale > 8) shape.scale = 1 + int(random() % 8);
        int block = shape.blocks == 1 ? int(random() % BlocksInBank) : 0;
        std::vector<uint8_t> back;
        std::string error;
        ASSERT_TRUE(round_trip(file, shape, block, back, error))
            << file.name << ", " << describe_sheet(shape) << ": " << error;
        long at = first_difference(block_file_bytes(file.bank, file.colours), back);
        ASSERT_EQ(at, -1) << file.name << ", " << describe_sheet(shape) << ": first difference at byte " << at;
    }
}

TEST(SheetShapes, SizesOfEveryLayoutAreFoundAgain) {
    for (const SheetShape& shape : shapes_to_try()) {
        SheetShape found[4];
        int count = sheet_shapes_of_size(sheet_width(shape), sheet_height(shape), found);
        bool present = false;
        // The shape has only to be among those found. For one block the layout and gap are not
        // compared, since they do not affect its size: at scale 2 it is 60 x 60 in any layout.
        for (int k = 0; k < count; ++k)
            present = present ||
                      (found[k].blocks == shape.blocks && found[k].scale == shape.scale &&
                       (shape.blocks == 1 || (found[k].layout == shape.layout && found[k].gap == shape.gap)));
        EXPECT_TRUE(present) << describe_sheet(shape);
    }
}

TEST(SheetShapes, DefaultSheetIs240By30) {
    SheetShape shape = {BlocksInBank, SheetLayout::Row, 1, 0};
    EXPECT_EQ(sheet_width(shape), 240u);
    EXPECT_EQ(sheet_height(shape), 30u);
    SheetShape grid = {BlocksInBank, SheetLayout::Grid, 2, 3};
    // Gaps lie between blocks only, three across and one down: 240 + 9 = 249 wide and 120 + 3 =
    // 123 high.
    EXPECT_EQ(sheet_width(grid), 4u * 60 + 3 * 3);
    EXPECT_EQ(sheet_height(grid), 2u * 60 + 3);
}

TEST(SheetShapes, OtherSizesFitNothing) {
    // Each size misses by something different: nothing at all, less than a block, one pixel too
    // many across or down, or two blocks where a sheet has one or eight. In 241 x 30 the spare
    // pixel cannot be shared among the seven gaps of a row.
    struct Case {
        uint32_t width, height;
    } cases[] = {{0, 0},
                 {1, 1},
                 {29, 29},
                 {241, 30},
                 {240, 31},
                 {100, 40},
                 {30, 60},
                 // a row with a gap beyond the largest export writes
                 {240 + 7 * (MaxSheetGap + 1), 30}};
    for (const Case& c : cases) {
        SheetShape found[4];
        EXPECT_EQ(sheet_shapes_of_size(c.width, c.height, found), 0) << c.width << " x " << c.height;
    }
}

TEST(SheetDrawing, CellsOutsideTheColoursAreDrawnAsColour15AndCounted) {
    BlockBank bank = {};
    // 16 and -1 are the nearest values on either side of the range 0 to 15.
    bank.blocks[2].cells[0] = 16;
    bank.blocks[2].cells[BlockSide + 1] = -1; // column 1, row 1
    bank.blocks[2].cells[5] = 7;
    SheetShape shape = {1, SheetLayout::Row, 2, 0};
    // 99 is no colour, so a checked pixel that was left undrawn would show.
    std::vector<uint8_t> pixels(sheet_width(shape) * sheet_height(shape), 99);
    // The result counts cells and not pixels: two, although each covers four pixels.
    EXPECT_EQ(draw_sheet(bank, shape, 2, pixels.data()), 2);
    uint32_t w = sheet_width(shape);
    EXPECT_EQ(pixels[0], 15);
    EXPECT_EQ(pixels[w + 1], 15);     // the same square at scale 2
    EXPECT_EQ(pixels[2 * w + 2], 15); // column 1, row 1
    EXPECT_EQ(pixels[10 * w + 0], 7); // column 0, row 5
    EXPECT_EQ(pixels[0 * w + 4], 0);  // column 2, row 0
}

TEST(SheetDrawing, GapsAreColourZeroBetweenBlocksOnly) {
    BlockBank bank = {};
    for (Block& block : bank.blocks)
        for (int16_t& cell : block.cells) cell = 9;
    SheetShape shape = {BlocksInBank, SheetLayout::Grid, 1, 2};
    uint32_t w = sheet_width(shape), h = sheet_height(shape);
    std::vector<uint8_t> pixels(w * h);
    draw_sheet(bank, shape, 0, pixels.data());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Block and gap repeat every 30 + 2 pixels. The sheet is 126 x 62, and its last column
            // and row, 125 and 61, both leave 29, so the picture ends with a block and has no gap
            // at its edge.
            bool gap = (x % 32 >= 30) || (y % 32 >= 30);
            ASSERT_EQ(pixels[y * w + x], gap ? 0 : 9) << "pixel " << x << ", " << y;
        }
}
