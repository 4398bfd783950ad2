// The palette work on a small bank and the start-up palette: a swap keeps the
// picture while the indices change, a copy and a ramp give the levels they
// must, each says whether anything changed, and a ramp is the same from
// either end.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "blocks/palette_work.h"

namespace {

bool same_palette(const Palette& a, const Palette& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Block 0 holds every colour 0..15 in its first column, block 7 a 3 and a 5
// among 0s, and one cell outside 0..15 (as a foreign file may have).
BlockBank fixture_bank() {
    BlockBank bank = {};
    for (int k = 0; k < PaletteEntries; ++k) bank.blocks[0].cells[k] = int16_t(k);
    bank.blocks[7].cells[100] = 3;
    bank.blocks[7].cells[899] = 5;
    bank.blocks[3].cells[7] = 40;
    return bank;
}

// The colour each cell shows: its entry's levels (a cell outside 0..15 as 15).
PaletteEntry shown(const BlockBank& bank, const Palette& colours, int b, int cell) {
    int16_t value = bank.blocks[b].cells[cell];
    return colours.entries[value < 0 || value >= PaletteEntries ? PaletteEntries - 1 : value];
}

TEST(PaletteWork, SwapKeepsThePictureAndSwapsTheIndices) {
    const int pairs[][2] = {{3, 5}, {5, 3}, {0, 15}, {14, 1}};
    for (auto [a, b] : pairs) {
        SCOPED_TRACE(testing::Message() << "swap " << a << "," << b);
        BlockBank bank = fixture_bank();
        Palette colours = default_palette;
        ASSERT_TRUE(swap_entries(bank, colours, a, b));
        BlockBank before = fixture_bank();
        for (int blk = 0; blk < BlocksInBank; ++blk)
            for (int cell = 0; cell < CellsPerBlock; ++cell) {
                // A cell outside 0..15 keeps its value (and is drawn in
                // whatever entry 15 holds now).
                if (before.blocks[blk].cells[cell] >= PaletteEntries) {
                    ASSERT_EQ(bank.blocks[blk].cells[cell], before.blocks[blk].cells[cell]);
                    continue;
                }
                PaletteEntry now = shown(bank, colours, blk, cell), then = shown(before, default_palette, blk, cell);
                ASSERT_TRUE(now.red == then.red && now.green == then.green && now.blue == then.blue)
                    << "block " << blk << " cell " << cell;
                int16_t old = before.blocks[blk].cells[cell];
                int16_t expected = old == a ? int16_t(b) : old == b ? int16_t(a) : old;
                ASSERT_EQ(bank.blocks[blk].cells[cell], expected) << "block " << blk << " cell " << cell;
            }
        EXPECT_EQ(colours.entries[a].blue, default_palette.entries[b].blue);
        EXPECT_EQ(colours.entries[b].red, default_palette.entries[a].red);
        // The same swap again is the way back.
        ASSERT_TRUE(swap_entries(bank, colours, a, b));
        EXPECT_TRUE(same_palette(colours, default_palette));
        EXPECT_EQ(std::memcmp(&bank, &before, sizeof bank), 0);
    }
}

TEST(PaletteWork, ChangesNothingWhereThereIsNothingToChange) {
    struct Case {
        const char* what;
        bool (*work)(BlockBank&, Palette&);
    };
    const Case cases[] = {
        {"swap with itself", [](BlockBank& k, Palette& p) { return swap_entries(k, p, 4, 4); }},
        {"swap out of range", [](BlockBank& k, Palette& p) { return swap_entries(k, p, 4, 16); }},
        {"swap below range", [](BlockBank& k, Palette& p) { return swap_entries(k, p, -1, 4); }},
        {"copy onto itself", [](BlockBank&, Palette& p) { return copy_entry(p, 6, 6); }},
        {"copy out of range", [](BlockBank&, Palette& p) { return copy_entry(p, 16, 6); }},
        {"ramp of neighbours", [](BlockBank&, Palette& p) { return ramp_entries(p, 6, 7); }},
        {"ramp of one entry", [](BlockBank&, Palette& p) { return ramp_entries(p, 6, 6); }},
        {"ramp out of range", [](BlockBank&, Palette& p) { return ramp_entries(p, 0, 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockBank bank = fixture_bank();
        Palette colours = default_palette;
        EXPECT_FALSE(c.work(bank, colours));
        EXPECT_TRUE(same_palette(colours, default_palette));
        BlockBank before = fixture_bank();
        EXPECT_EQ(std::memcmp(&bank, &before, sizeof bank), 0);
    }
}

TEST(PaletteWork, SwapOfEqualEntriesChangesOnlyWhenCellsUseThem) {
    Palette colours = default_palette;
    colours.entries[9] = colours.entries[10];
    BlockBank empty = {};
    EXPECT_FALSE(swap_entries(empty, colours, 9, 10)) << "no cell holds either and the levels are equal";
    BlockBank bank = fixture_bank();
    EXPECT_TRUE(swap_entries(bank, colours, 9, 10)) << "the cells' indices change";
    EXPECT_EQ(bank.blocks[0].cells[9], 10);
    EXPECT_EQ(bank.blocks[3].cells[7], 40) << "a cell outside 0..15 stays";
}

TEST(PaletteWork, CopyGivesTheLevelsOfTheOther) {
    Palette colours = default_palette;
    EXPECT_TRUE(copy_entry(colours, 6, 2));
    EXPECT_EQ(colours.entries[2].red, 45);
    EXPECT_EQ(colours.entries[2].green, 25);
    EXPECT_EQ(colours.entries[2].blue, 0);
    EXPECT_EQ(colours.entries[6].green, 25) << "the entry copied from stays";
    EXPECT_FALSE(copy_entry(colours, 6, 2)) << "a second copy changes nothing";
}

TEST(PaletteWork, RampTakesTheRoundedLevelsOnTheLine) {
    struct Case {
        int a, b;
        PaletteEntry low, high;
        int entry;           // an entry between them
        PaletteEntry levels; // its levels after the ramp
    };
    // Entries 0..15 from (0, 63, 10) to (63, 0, 10): entry k is 63k/15 =
    // 4.2k red and 63 - 4.2k green; entry 5 is exactly 21 and 42; entry 1 is
    // 4.2 -> 4 and 58.8 -> 59; entry 2 is 8.4 -> 8 and 54.6 -> 55.
    // From 0 to 3 over 2 steps: entry 1 is 1.5, a half, which goes up to 2
    // from either end; from 10 to 7 is 8.5 -> 9.
    const Case cases[] = {
        {0, 15, {0, 63, 10}, {63, 0, 10}, 5, {21, 42, 10}}, {0, 15, {0, 63, 10}, {63, 0, 10}, 1, {4, 59, 10}},
        {15, 0, {63, 0, 10}, {0, 63, 10}, 2, {8, 55, 10}},  {4, 6, {0, 10, 63}, {3, 7, 0}, 5, {2, 9, 32}},
        {6, 4, {3, 7, 0}, {0, 10, 63}, 5, {2, 9, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ramp " << c.a << "," << c.b << " entry " << c.entry);
        Palette colours = default_palette;
        colours.entries[c.a] = c.low;
        colours.entries[c.b] = c.high;
        EXPECT_TRUE(ramp_entries(colours, c.a, c.b));
        EXPECT_EQ(colours.entries[c.entry].red, c.levels.red);
        EXPECT_EQ(colours.entries[c.entry].green, c.levels.green);
        EXPECT_EQ(colours.entries[c.entry].blue, c.levels.blue);
        EXPECT_EQ(colours.entries[c.a].red, c.low.red) << "the ends stay";
        EXPECT_EQ(colours.entries[c.b].blue, c.high.blue) << "the ends stay";
        EXPECT_FALSE(ramp_entries(colours, c.b, c.a)) << "the same ramp from the other end changes nothing";
    }
}

TEST(PaletteWork, RampLeavesTheEntriesOutsideItsEnds) {
    Palette colours = default_palette;
    EXPECT_TRUE(ramp_entries(colours, 3, 8));
    for (int k : {0, 1, 2, 9, 12, 15}) {
        EXPECT_EQ(colours.entries[k].red, default_palette.entries[k].red) << "entry " << k;
        EXPECT_EQ(colours.entries[k].blue, default_palette.entries[k].blue) << "entry " << k;
    }
    // 3 is (0, 45, 45) and 8 (25, 25, 25): entry 4 is a fifth of the way.
    EXPECT_EQ(colours.entries[4].red, 5);
    EXPECT_EQ(colours.entries[4].green, 41);
    EXPECT_EQ(colours.entries[4].blue, 41);
}

TEST(PaletteWork, EntriesSwappedTellsASwapFromOtherChanges) {
    struct Case {
        const char* what;
        void (*change)(Palette&);
        bool swapped;
    };
    const Case cases[] = {
        {"a swap", [](Palette& p) { std::swap(p.entries[2], p.entries[13]); }, true},
        {"nothing", [](Palette&) {}, false},
        {"one entry", [](Palette& p) { p.entries[4].red = 1; }, false},
        {"two entries, not exchanged", [](Palette& p) { p.entries[2] = p.entries[13] = p.entries[0]; }, false},
        {"a swap and one more",
         [](Palette& p) {
             std::swap(p.entries[2], p.entries[13]);
             p.entries[5].blue = 2;
         },
         false},
        {"a ramp", [](Palette& p) { ramp_entries(p, 0, 15); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Palette after = default_palette;
        c.change(after);
        int a = -1, b = -1;
        EXPECT_EQ(entries_swapped(default_palette, after, a, b), c.swapped);
        if (c.swapped) {
            EXPECT_EQ(a, 2);
            EXPECT_EQ(b, 13);
        }
    }
}

} // namespace
