// The block file format, byte for byte, and how reading treats files that do
// not fit.
#include "blocks/reset.h"
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cstring>

#include "files/block_file.h"

namespace {

// Checks saving, loading and encoding of the global block_bank and palette against expected bytes
// and values. SetUp resets the program before each test, so a test starts from the start-up store
// and may change it freely. Layout tests encode the store in memory or read a saved file back;
// loading tests write a file of chosen bytes, load it and look at the store.
class BlockFile : public ::testing::Test {
protected:
    void SetUp() override { reset_program(); }
    TempFolder folder;
};

std::vector<uint8_t> image_of_store() {
    std::vector<uint8_t> image(BlockFileSize);
    encode_block_image(block_bank, palette, image.data());
    return image;
}

// The 96 bytes the palette takes in a file: 16 entries of three levels, each as a low byte and a
// high byte. The high byte is written as a plain 0, which holds only while the default levels stay
// below 256.
std::vector<uint8_t> default_palette_bytes() {
    std::vector<uint8_t> bytes;
    for (const PaletteEntry& e : default_palette.entries)
        for (int16_t level : {e.red, e.green, e.blue}) {
            bytes.push_back(uint8_t(level));
            bytes.push_back(0);
        }
    return bytes;
}

TEST_F(BlockFile, StartUpStoreIsZeroBlocksAndTheDefaultPalette) {
    ASSERT_TRUE(save_block_file("A.BLK"));
    std::vector<uint8_t> bytes = read_bytes("A.BLK");
    // 8 blocks of 30 × 30 cells at 2 bytes make 14400, and the palette's 96 bytes follow.
    ASSERT_EQ(bytes.size(), 14496u);
    for (size_t i = 0; i < 14400; ++i) ASSERT_EQ(bytes[i], 0) << "offset " << i;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 14400, bytes.end()), default_palette_bytes());
}

TEST_F(BlockFile, EachValueHasItsPlace) {
    std::vector<uint8_t> before = image_of_store();
    struct Case {
        const char* what;
        int16_t* value;
        int16_t set_to;
        // Cells lie column by column: 1800 × block + 60 × column + 2 × row, so block 3, column 2,
        // row 5 is at 5400 + 120 + 10 = 5530. A level is at 14400 + 6 × entry, plus 0, 2 or 4 for
        // red, green or blue.
        size_t offset;
    } cases[] = {
        {"block 3 column 2 row 5", &block_cell(3, 2, 5), 12, 5530},
        {"block 0 column 0 row 1", &block_cell(0, 0, 1), 3, 2},
        {"block 0 column 1 row 0", &block_cell(0, 1, 0), 4, 60},
        {"block 7 column 29 row 29", &block_cell(7, 29, 29), 15, 14398},
        {"red of entry 0", &palette.entries[0].red, 33, 14400},
        {"green of entry 0", &palette.entries[0].green, 34, 14402},
        {"red of entry 15", &palette.entries[15].red, 1, 14490},
        {"blue of entry 15", &palette.entries[15].blue, 2, 14494},
    };
    for (const Case& c : cases) {
        // The pointer leads into the live store, so the old value goes back before the next case;
        // otherwise `before` would no longer match.
        int16_t old = *c.value;
        *c.value = c.set_to;
        std::vector<uint8_t> after = image_of_store();
        *c.value = old;
        for (size_t i = 0; i < BlockFileSize; ++i) {
            // The values set are below 256, so just the low byte may change; the high byte beside
            // it must stay as it was.
            uint8_t expected = i == c.offset ? uint8_t(c.set_to) : before[i];
            if (after[i] != expected) {
                ADD_FAILURE() << c.what << ": byte " << i << " is " << int(after[i]) << ", expected " << int(expected);
                // One wrong byte is enough for a case; the remaining cases still run.
                break;
            }
        }
    }
}

TEST_F(BlockFile, HighByteFollowsTheLowByte) {
    // Needs a value with two different, nonzero bytes to show their order, which the small values
    // of the test above cannot.
    block_cell(0, 0, 0) = 0x1234;
    std::vector<uint8_t> image = image_of_store();
    EXPECT_EQ(image[0], 0x34);
    EXPECT_EQ(image[1], 0x12);
}

TEST_F(BlockFile, RoundTripIsByteForByte) {
    for (int b = 0; b < BlocksInBank; ++b)
        for (int i = 0; i < CellsPerBlock; ++i) block_bank.blocks[b].cells[i] = int16_t((b * 7 + i) % 16);
    // The levels stay within 0 to 63 (entry 15 is 15, 48, 45), so the clamping on load cannot
    // alter them.
    for (int i = 0; i < PaletteEntries; ++i) palette.entries[i] = {int16_t(i), int16_t(63 - i), int16_t(i * 3)};
    BlockBank bank = block_bank;
    Palette colours = palette;
    ASSERT_TRUE(save_block_file("R.BLK"));
    std::vector<uint8_t> first = read_bytes("R.BLK");
    // Without this reset the comparisons below would pass even if loading did nothing.
    reset_store();
    ASSERT_TRUE(load_block_file("R.BLK"));
    EXPECT_EQ(std::memcmp(&bank, &block_bank, sizeof bank), 0);
    EXPECT_EQ(std::memcmp(&colours, &palette, sizeof colours), 0);
    ASSERT_TRUE(save_block_file("S.BLK"));
    EXPECT_EQ(read_bytes("S.BLK"), first);
}

TEST_F(BlockFile, FilesOfOtherLengths) {
    // The store before each read: every cell 0x0505, palette levels 0x0101.
    auto fill_store = [] {
        for (auto& block : block_bank.blocks)
            for (auto& cell : block.cells) cell = 0x0505;
        for (auto& e : palette.entries) e = {0x0101, 0x0101, 0x0101};
    };
    struct Case {
        size_t length;
        int16_t first_cell, last_cell; // after the read
        int16_t first_level, last_level;
    } cases[] = {
        // An empty file replaces nothing (the old levels 257 are then clamped to 63).
        {0, 0x0505, 0x0505, 63, 63},
        // One byte short: the last cell keeps its old high byte.
        {14399, 0x0009, 0x0509, 63, 63},
        // Exactly the blocks: the palette stays as it was (clamped).
        {14400, 0x0009, 0x0009, 63, 63},
        // Longer: the rest is ignored.
        {15000, 0x0009, 0x0009, 9, 9},
    };
    for (const Case& c : cases) {
        // Each load changes the store, so it is filled again for every case; what a short file
        // does not reach can then be told by its old value.
        fill_store();
        std::vector<uint8_t> bytes(c.length);
        // Each pair of bytes reads as 9. With 14399 bytes the last one, at 14398, is the low byte
        // of the last cell, giving 0x0509 over the old 0x0505.
        for (size_t i = 0; i < c.length; ++i) bytes[i] = (i % 2 == 0) ? 9 : 0;
        write_bytes("F.BLK", bytes);
        // A file of the wrong length, even an empty one, still counts as loaded.
        ASSERT_TRUE(load_block_file("F.BLK")) << c.length;
        EXPECT_EQ(block_cell(0, 0, 0), c.first_cell) << "length " << c.length;
        EXPECT_EQ(block_cell(7, 29, 29), c.last_cell) << "length " << c.length;
        EXPECT_EQ(palette.entries[0].red, c.first_level) << "length " << c.length;
        EXPECT_EQ(palette.entries[15].blue, c.last_level) << "length " << c.length;
    }
}

TEST_F(BlockFile, OutOfRangeCellsStayAndLevelsAreClamped) {
    std::vector<uint8_t> bytes(BlockFileSize, 0);
    bytes[0] = 0x10;                          // cell 16
    bytes[2] = 0xFF, bytes[3] = 0xFF;         // cell -1
    bytes[14400] = 64;                        // red 64
    bytes[14402] = 0xFF, bytes[14403] = 0x7F; // green 32767
    bytes[14404] = 0xFF, bytes[14405] = 0xFF; // blue -1
    // The highest level that is kept unchanged; 64 above is the first to be clamped.
    bytes[14406] = 63;                        // entry 1 red 63
    write_bytes("X.BLK", bytes);
    ASSERT_TRUE(load_block_file("X.BLK"));
    EXPECT_EQ(block_cell(0, 0, 0), 16);
    EXPECT_EQ(block_cell(0, 0, 1), -1);
    EXPECT_EQ(palette.entries[0].red, 63);
    EXPECT_EQ(palette.entries[0].green, 63);
    EXPECT_EQ(palette.entries[0].blue, 0);
    EXPECT_EQ(palette.entries[1].red, 63);
}

TEST_F(BlockFile, WhatCannotBeOpenedIsNotLoaded) {
    std::filesystem::create_directory("D.BLK");
    // Compared after both attempts, so neither may have touched the cells.
    BlockBank bank = block_bank;
    EXPECT_FALSE(load_block_file("MISSING.BLK"));
    EXPECT_FALSE(load_block_file("D.BLK")) << "a folder is not a block file";
    EXPECT_EQ(std::memcmp(&bank, &block_bank, sizeof bank), 0);
}

} // namespace
