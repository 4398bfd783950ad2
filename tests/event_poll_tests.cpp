// The poll: the Row/Col readout, the pointer bookkeeping, the hit regions at
// their boundaries, and what painting and the two picks change.
#include "tests/fixture.h"

#include <cstring>

#include "devices/input.h"
#include "screen/layout.h"
#include "ui/event_poll.h"

namespace {

// Queues one pointer state and runs the one poll that takes it. The result is handle_event's own,
// which is 1 wherever these tests check it.
int16_t poll(int x, int y, bool left) {
    script_pointer(int16_t(x), int16_t(y), left);
    return handle_event();
}

// A copy of the whole program state, to tell what a press changed.
struct Snapshot {
    uint8_t pixels[ScreenHeight][ScreenWidth];
    BlockBank bank;
    EditorState state;
    Palette colours;
};

// One copy shared by take_snapshot and the two comparisons below, so a test must take a snapshot
// before it compares. The latest one replaces the one before.
Snapshot snapshot;

// The pixels are an array, which cannot be assigned, hence the memcpy. The other three are structs
// and are copied by assignment.
void take_snapshot() {
    std::memcpy(snapshot.pixels, surface.pixels, sizeof snapshot.pixels);
    snapshot.bank = block_bank;
    snapshot.state = editor;
    snapshot.colours = palette;
}

// The first pixel outside the Row/Col readout that differs from the snapshot.
::testing::AssertionResult screen_unchanged_but_readout() {
    // Rows run from the top and each row from the left, so the pixel reported is the topmost one
    // that differs.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            // The readout is 18 text cells of 8 by 16 pixels on row 1, columns 56 to 73: x from 8
            // * 55 = 440 up to 583, y from 0 to 15. It is left out because any poll may rewrite it
            // as the pointer moves.
            bool readout = y < 16 && x >= 8 * 55 && x < 8 * 73;
            if (!readout && surface.pixels[y][x] != snapshot.pixels[y][x])
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") changed from " << int(snapshot.pixels[y][x]) << " to "
                       << int(surface.pixels[y][x]);
        }
    return ::testing::AssertionSuccess();
}

// Bank and palette are compared byte by byte, but of the editor's state just the two current picks
// count. A poll may change other fields, such as pointer_shown, and still pass.
bool store_unchanged() {
    return std::memcmp(&snapshot.bank, &block_bank, sizeof block_bank) == 0 &&
           std::memcmp(&snapshot.colours, &palette, sizeof palette) == 0 &&
           snapshot.state.current_block == editor.current_block &&
           snapshot.state.current_colour == editor.current_colour;
}

// Grid cells are 10 pixels apart and shown counting from 1: (115, 45) gives column 115 / 10 + 1 =
// 12 and row 45 / 10 + 1 = 5. At 300, one pixel past the grid, the 18 cells must be blanked, not
// left with the last position.
TEST_F(StartedEditor, ReadoutFollowsThePointer) {
    struct Case {
        int x, y;
        const char* shown;
    } cases[] = {
        {0, 0, "Row: 1/Col: 1     "},     {115, 45, "Row: 5/Col:12     "},  {299, 299, "Row:30/Col:30     "},
        {300, 150, "                  "}, {150, 300, "                  "}, {639, 479, "                  "},
    };
    for (const Case& c : cases) {
        // The readout must be the same with the button up and down, including where the press also
        // paints a cell.
        for (bool left : {false, true}) {
            poll(c.x, c.y, left);
            EXPECT_EQ(text_at(1, 56, 18), c.shown) << "(" << c.x << ", " << c.y << ") left " << left;
        }
    }
}

TEST_F(StartedEditor, PollWithoutButtonShowsAHiddenPointer) {
    mouse_hide();
    // The driver's pointer and the editor's own flag are changed together, so that the poll starts
    // from a state in which both say hidden.
    editor.pointer_shown = 0;
    EXPECT_EQ(poll(500, 300, false), 1);
    EXPECT_TRUE(pointer_visible());
    EXPECT_EQ(editor.pointer_shown, 1);
    // Shown already: the poll leaves the driver's count alone.
    poll(500, 300, false);
    mouse_hide();
    EXPECT_FALSE(pointer_visible()) << "one hide must hide it again: the poll nested no extra show";
}

// Presses that hit no region, or no menu band: nothing changes.
TEST_F(StartedEditor, PressesOutsideEveryRegionChangeNothing) {
    // Many of these points lie one pixel outside a region. Seen with the hits in the tests below,
    // the inclusive bounds are: colour bar y 352 to 430, block column x 311 to 340 and y 31 to
    // 278, level boxes x 41 to 56, menu bands x 432 to 519. Moving a region means moving both its
    // hits and its misses.
    struct Case {
        const char* where;
        int x, y;
    } cases[] = {
        {"last grid column line", 300, 100},
        {"last grid row line", 100, 300},
        {"above the colour bar", 320, 351},
        {"below the colour bar", 320, 431},
        {"left frame edge", 310, 100},
        {"right frame edge", 341, 100},
        {"above the first thumbnail", 320, 30},
        {"below the last frame", 320, 279},
        {"above the red box", 48, 301},
        {"between red and green", 48, 317},
        {"between green and blue", 48, 333},
        {"below the blue box", 48, 349},
        {"left of the boxes", 40, 310},
        {"right of the boxes", 57, 310},
        {"panel above NEW FILE band", 470, 129},
        {"panel between NEW and SAVE", 470, 150},
        {"panel between SAVE and LOAD", 470, 180},
        {"panel between LOAD and QUIT", 470, 215},
        {"panel left of the bands", 431, 230},
        {"panel right of the bands", 520, 230},
        {"panel corner", 400, 100},
        {"prompt area", 500, 320},
    };
    for (const Case& c : cases) {
        take_snapshot();
        // No key is queued, so a press that wrongly opened a prompt would throw ScriptExhausted
        // here instead of returning 1.
        EXPECT_EQ(poll(c.x, c.y, true), 1) << c.where;
        EXPECT_TRUE(screen_unchanged_but_readout()) << c.where;
        EXPECT_TRUE(store_unchanged()) << c.where;
        EXPECT_EQ(script_keys_left(), 0u) << c.where;
    }
}

TEST_F(StartedEditor, PaintingStoresTheColourAndShowsItInGridAndThumbnail) {
    poll(60, 400, true); // colour 1
    // A poll with the button up ends the press on the colour bar before the first cell is painted.
    poll(5, 5, false);
    struct Case {
        int x, y, c, r;
    } cases[] = {{0, 0, 0, 0}, {299, 299, 29, 29}, {123, 47, 12, 4}, {9, 290, 0, 29}};
    // The cell is the position divided by 10, so a press on a grid line belongs to the cell to its
    // right or below: (0, 0) paints cell (0, 0), and (123, 47) paints (12, 4).
    for (const Case& k : cases) {
        EXPECT_EQ(poll(k.x, k.y, true), 1);
        EXPECT_EQ(block_cell(0, k.c, k.r), 1) << "cell " << k.c << ", " << k.r;
        // A cell's inside is 9 by 9 pixels, between the lines at multiples of 10: cell (12, 4)
        // fills (121, 41) to (129, 49). Its thumbnail pixel is (311 + 12, 31 + 4) = (323, 35).
        EXPECT_TRUE(area_is(10 * k.c + 1, 10 * k.r + 1, 10 * k.c + 9, 10 * k.r + 9, 1));
        EXPECT_EQ(pixel(311 + k.c, 31 + k.r), 1) << "thumbnail pixel";
        EXPECT_TRUE(pointer_visible());
        EXPECT_EQ(editor.pointer_shown, 1);
    }
    // The grid lines around a painted cell stay.
    EXPECT_EQ(pixel(120, 45), 7);
    EXPECT_EQ(pixel(125, 40), 7);
    // Only the painted cells changed in the bank.
    int painted = 0;
    // Counts the cells that are not 0 in all blocks. The total equals the number of cases because
    // each paints a different cell with a colour other than 0; a case added above changes it.
    for (int b = 0; b < BlocksInBank; ++b)
        for (int i = 0; i < CellsPerBlock; ++i) painted += block_bank.blocks[b].cells[i] != 0;
    EXPECT_EQ(painted, 4);
}

TEST_F(StartedEditor, PaintingGoesToTheCurrentBlockAndItsThumbnail) {
    poll(490, 400, true);             // colour 12
    // Thumbnail frames are 31 pixels apart, so block 3 begins at y = 31 + 93 = 124 and this press
    // is 5 pixels into it.
    poll(320, 31 + 31 * 3 + 5, true); // block 3
    poll(25, 55, true);               // cell (2, 5)
    EXPECT_EQ(block_cell(3, 2, 5), 12);
    EXPECT_EQ(block_cell(0, 2, 5), 0);
    EXPECT_EQ(pixel(313, 31 + 93 + 5), 12);
    EXPECT_EQ(pixel(313, 31 + 5), 0) << "block 0's thumbnail untouched";
}

TEST_F(StartedEditor, ColourBarPicksBySwatch) {
    struct Case {
        int x, y, colour;
    } cases[] = {{0, 352, 0},    {39, 430, 0},   {40, 400, 1}, {599, 400, 14},
                 {600, 400, 15}, {639, 352, 15}, {320, 391, 8}};
    // Swatches are 40 pixels wide, so the colour is x / 40: 39 is still 0, 40 is 1, 599 is 14 and
    // 600 is 15.
    for (const Case& c : cases) {
        poll(c.x, c.y, true);
        EXPECT_EQ(editor.current_colour, c.colour) << "x " << c.x << " y " << c.y;
    }
}

TEST_F(StartedEditor, PickingAColourMovesTheMarkerAndShowsItsLevels) {
    // A first pick of colour 0 (already current) draws nothing.
    take_snapshot();
    poll(20, 400, true);
    EXPECT_TRUE(screen_unchanged_but_readout());
    // The marker strip is still empty: picking the colour that is already current does not draw
    // its marker either.
    EXPECT_TRUE(area_is(0, 435, 639, 445, 0));

    poll(6 * 40 + 20, 400, true); // brown: 45, 25, 0
    EXPECT_EQ(editor.current_colour, 6);
    EXPECT_EQ(pixel(6 * 40 + 20, 440), 4) << "marker dot under swatch 6";
    EXPECT_EQ(pixel(6 * 40 + 15, 435), 0) << "dot box corner";
    // The marker's box is 11 pixels wide, x 255 to 265 around the swatch's middle at 260. The
    // strip must be empty on both sides of it.
    EXPECT_TRUE(area_is(0, 435, 6 * 40 + 14, 445, 0));
    EXPECT_TRUE(area_is(6 * 40 + 26, 435, 639, 445, 0));
    // A bar starts at x 57 and ends at 57 + level, so level 45 covers 57 to 102, level 0 still
    // shows one column, and the highest level, 63, would reach 120. The rest up to 120 must be
    // black, or a longer earlier bar would show through.
    EXPECT_TRUE(area_is(57, 303, 57 + 45, 315, 4)) << "red bar of level 45";
    EXPECT_TRUE(area_is(57 + 46, 303, 120, 315, 0));
    EXPECT_TRUE(area_is(57, 319, 57 + 25, 331, 2)) << "green bar of level 25";
    EXPECT_TRUE(area_is(57 + 26, 319, 120, 331, 0));
    EXPECT_TRUE(area_is(57, 335, 57, 347, 1)) << "blue bar of level 0";
    EXPECT_TRUE(area_is(58, 335, 120, 347, 0));
    EXPECT_TRUE(area_is(122, 303, 140, 348, 6)) << "sample";
    EXPECT_EQ(pixel(121, 302), 7) << "sample outline stays";
    EXPECT_EQ(text_at(20, 25, 2), "45");
    EXPECT_EQ(text_at(21, 25, 2), "25");
    EXPECT_EQ(text_at(22, 25, 2), " 0");
    EXPECT_TRUE(pointer_visible());

    // Back to colour 0: now the marker moves under swatch 0.
    poll(20, 400, true);
    EXPECT_EQ(pixel(20, 440), 4);
    // Covers the place of the dot under swatch 6, which must have been wiped when the marker
    // moved.
    EXPECT_TRUE(area_is(26, 435, 639, 445, 0));
    EXPECT_TRUE(area_is(122, 303, 140, 348, 0));
}

TEST_F(StartedEditor, BlockColumnPicksByFrame) {
    struct Case {
        int x, y, block;
    } cases[] = {{311, 31, 0}, {340, 61, 0}, {320, 62, 1}, {320, 247, 6}, {320, 248, 7}, {320, 278, 7}};
    // The block is (y - 31) / 31: y 61 gives 0, 62 gives 1, 247 gives 6 and 248 gives 7.
    for (const Case& c : cases) {
        poll(c.x, c.y, true);
        EXPECT_EQ(editor.current_block, c.block) << "x " << c.x << " y " << c.y;
        // Blocks count from 0 in the store and from 1 on the screen.
        EXPECT_EQ(text_at(1, 48, 1), std::string(1, char('1' + c.block)));
        // The marker is 11 rows high, from top to top + 10. The two area checks around it show
        // that no marker of an earlier case is left.
        int top = 41 + 31 * c.block;
        EXPECT_EQ(pixel(357, top + 5), 4) << "marker beside frame " << c.block;
        EXPECT_TRUE(area_is(352, 30, 362, top - 1, 0));
        EXPECT_TRUE(area_is(352, top + 11, 362, 279, 0));
    }
}

TEST_F(StartedEditor, PickingABlockShowsItsCellsInTheGrid) {
    // Written straight into the store, so the grid does not show these cells until the pick
    // redraws it.
    block_cell(5, 3, 4) = 9;
    block_cell(5, 29, 0) = 14;
    poll(320, 31 + 31 * 5, true);
    EXPECT_TRUE(area_is(31, 41, 39, 49, 9));
    EXPECT_TRUE(area_is(291, 1, 299, 9, 14));
    EXPECT_TRUE(area_is(1, 1, 9, 9, 0));
    EXPECT_EQ(text_at(1, 74, 5), "READY");
    EXPECT_EQ(ink_at(1, 74), 10);
    EXPECT_TRUE(pointer_visible());
    EXPECT_EQ(editor.pointer_shown, 1);
}

TEST_F(StartedEditor, HoldingTheButtonOverOnePlaceRedrawsOnce) {
    poll(320, 100, true); // block 2
    take_snapshot();
    block_cell(2, 0, 0) = 5; // changed behind the grid's back: a redraw would show it
    // Both y 100 and y 101 fall in block 2, since 69 / 31 and 70 / 31 are both 2.
    poll(320, 101, true);
    EXPECT_TRUE(area_is(1, 1, 9, 9, 0)) << "same block: show_block must not run again";
    poll(100, 400, true); // colour 2
    // Taken after the first pick, so that its marker, bars and sample are part of what must stay
    // the same.
    take_snapshot();
    poll(101, 401, true);
    EXPECT_TRUE(screen_unchanged_but_readout());
}

TEST_F(StartedEditor, RegionsAreTestedBeforeTheMenuAndInOrder) {
    // The boxes of regions 4..6 and the menu bands of region 7 start prompts:
    // each press must reach its own, which then waits for a key on row 19.
    const char* const red = "Please enter the RED value (0-63)";
    const char* const green = "Please enter the GREEN value (0-63)";
    const char* const blue = "Please enter the BLUE value (0-63)";
    const char* const quit = "Quit? (Y/N)";
    const char* const save = "Enter file to save:[         ]";
    const char* const load = "Enter file to load:[        ]";
    struct Case {
        const char* what;
        int x, y;
        const char* prompt;
        int column; // where the prompt starts on row 19
    } cases[] = {
        {"red box", 41, 302, red, 39},     {"red box", 56, 316, red, 39},     {"green box", 41, 318, green, 39},
        {"green box", 56, 332, green, 39}, {"blue box", 41, 334, blue, 39},   {"blue box", 56, 348, blue, 39},
        {"QUIT band", 432, 224, quit, 55}, {"QUIT band", 519, 239, quit, 55}, {"SAVE band", 432, 160, save, 45},
        {"SAVE band", 519, 175, save, 45}, {"LOAD band", 432, 192, load, 45}, {"LOAD band", 519, 208, load, 45},
    };
    for (const Case& c : cases) {
        // The exception leaves handle_event in the middle of a prompt, so each case needs a fresh
        // program and screen.
        reset_program();
        init_screen();
        script_pointer(int16_t(c.x), int16_t(c.y), true);
        // With no key queued, the prompt throws when it asks for its first one. By then its text
        // is on the screen, which tells which region took the press.
        EXPECT_THROW(handle_event(), ScriptExhausted) << c.what << " at (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(text_at(19, c.column, int(std::strlen(c.prompt))), c.prompt)
            << c.what << " at (" << c.x << ", " << c.y << ")";
    }
}

} // namespace
