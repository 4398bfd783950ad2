// The start-up screen against its layout: sample pixels of every region, the
// texts, the palette and the state it leaves.
#include "tests/fixture.h"

#include <cstdio>

#include "devices/input.h"
#include "screen/layout.h"

namespace {

// One pixel of the start-up screen and the palette index expected there; the text names the region
// in a failure message.
struct Sample {
    const char* what;
    int x, y;
    uint8_t colour;
};

TEST_F(StartedEditor, RegionsShowTheirLayoutColours) {
    // The coordinates follow from a few steps. Grid lines are 10 apart, so cell (4, 7) has its
    // inside at 41 to 49 by 71 to 79. Block frames are 31 apart from y = 30, so the bottom of
    // frame 7 is 30 + 8 * 31 = 278, and the marker centre at y = 46 would be at 77 beside frame 1.
    // Swatch i starts at x = 40 * i, so x = 500 is inside swatch 12.
    const Sample samples[] = {
        // EditGrid: lines at 0, 10, ..., 300 in colour 7, cell insides 0.
        {"grid line x=0", 0, 55, 7},
        {"grid line x=300", 300, 123, 7},
        {"grid line y=0", 77, 0, 7},
        {"grid line y=300", 4, 300, 7},
        {"grid corner", 300, 300, 7},
        {"cell (0,0) inside", 1, 1, 0},
        {"cell (29,29) inside", 299, 299, 0},
        {"cell (4,7) inside", 45, 75, 0},
        {"right of the grid", 301, 150, 0},
        // ComponentSliders: boxes, one-pixel bars at x = 57, bar area.
        {"red box outline", 41, 302, 4},
        {"red box outline", 56, 316, 4},
        {"red box inside", 48, 309, 0},
        {"green box outline", 41, 318, 2},
        {"green box inside", 48, 325, 0},
        {"blue box outline", 56, 348, 1},
        {"blue box inside", 48, 341, 0},
        {"red bar", 57, 303, 4},
        {"red bar", 57, 315, 4},
        {"red bar area right of level 0", 58, 309, 0},
        {"green bar", 57, 319, 2},
        {"green bar", 57, 331, 2},
        {"blue bar", 57, 335, 1},
        {"blue bar", 57, 347, 1},
        {"between the bars", 57, 317, 0},
        {"bar area top", 57, 301, 0},
        // ColourSample: black inside a colour-7 outline.
        {"sample outline", 121, 302, 7},
        {"sample outline", 141, 349, 7},
        {"sample outline", 121, 330, 7},
        {"sample inside", 130, 320, 0},
        // MenuPanel grey, black bands.
        {"panel", 400, 100, 7},
        {"panel", 532, 275, 7},
        {"panel left of the bands", 431, 135, 7},
        {"panel right of the bands", 520, 135, 7},
        {"panel between bands", 470, 150, 7},
        {"NEW FILE band (blank cell)", 433, 129, 0},
        {"QUIT band (blank cell)", 432, 224, 0},
        // BlockColumn frames and empty thumbnails.
        {"frame 0 top", 320, 30, 7},
        {"frame 0/1 shared edge", 320, 61, 7},
        {"frame 7 bottom", 330, 278, 7},
        {"frame left edge", 310, 100, 7},
        {"frame right edge", 341, 200, 7},
        {"thumbnail 0", 311, 31, 0},
        {"thumbnail 7", 340, 277, 0},
        // BlockMarker beside frame 0 only.
        {"marker dot 0 centre", 357, 46, 4},
        {"marker dot 0 box corner", 352, 41, 0},
        {"marker strip by frame 1", 357, 77, 0},
        // ColourBar: borders in colour 3, fills in colour i.
        {"swatch 0 left border", 0, 400, 3},
        {"swatch 1 border", 40, 352, 3},
        {"swatch 1 fill", 60, 390, 1},
        {"swatch 0 fill", 20, 390, 0},
        {"swatch 3 fill", 140, 390, 3},
        {"swatch 7 fill", 300, 360, 7},
        {"swatch 12 fill", 500, 429, 12},
        {"swatch 15 fill at the screen edge", 639, 400, 15},
        {"swatch 15 top border", 639, 352, 3},
        {"swatch bottom border", 250, 430, 3},
        // No ColourMarker at start-up.
        {"colour marker strip under swatch 0", 20, 440, 0},
        {"colour marker strip", 300, 440, 0},
        {"above the colour bar", 200, 351, 0},
        {"below the colour bar", 200, 431, 0},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(pixel(s.x, s.y), s.colour) << s.what << " at (" << s.x << ", " << s.y << ")";
}

// A text with the one-based row and column of its first character cell.
struct TextSample {
    int row, column;
    const char* text;
    uint8_t colour; // the glyphs' colour
};

TEST_F(StartedEditor, TextsStandInTheirCellsAndColours) {
    // Cells are 8 by 16 pixels, counted from 1. Row 9, column 55 therefore starts at x = 54 * 8 =
    // 432 and y = 8 * 16 = 128, which is the cell tested for black after the loop. Blanks at
    // either end of a text count as part of it.
    const TextSample texts[] = {
        {1, 40, "Block#:", 9},
        {1, 48, "1", 15},
        {1, 74, "READY", 10},
        {5, 50, "Current File:[           ]", 9},
        {9, 55, " NEW FILE  ", 9},
        {11, 55, " SAVE FILE ", 9},
        {13, 55, " LOAD FILE ", 9},
        {15, 55, "   QUIT    ", 9},
        {20, 1, "  RED", 15},
        {21, 1, "GREEN", 15},
        {22, 1, " BLUE", 15},
        {20, 25, " 0", 15},
        {21, 25, " 0", 15},
        {22, 25, " 0", 15},
        {29, 10, "Tamsel Utility for Korrin 1.0 Written By: Mervane", 11},
    };
    for (const TextSample& t : texts) {
        // The length takes in the leading and trailing blanks, so the padding of texts such as "
        // NEW FILE  " is compared as well.
        int length = int(std::string(t.text).size());
        EXPECT_EQ(text_at(t.row, t.column, length), t.text) << "row " << t.row << " column " << t.column;
        // A blank has no glyph pixels to take a colour from, so the colour is read at the first
        // character that is not blank, and the loop ends there.
        for (int i = 0; i < length; ++i)
            if (t.text[i] != ' ') {
                EXPECT_EQ(ink_at(t.row, t.column + i), t.colour)
                    << "colour of '" << t.text[i] << "' at row " << t.row << " column " << t.column + i;
                break;
            }
    }
    // The menu texts are black bands across the grey panel: whole cells on colour 0.
    EXPECT_TRUE(area_is(432, 128, 439, 143, 0)) << "first cell of NEW FILE";
    // Nothing in the PromptArea, the Row/Col readout or the file name.
    EXPECT_TRUE(area_is(PromptArea.x1, PromptArea.y1, PromptArea.x2, PromptArea.y2, 0));
    // The 14 characters of "Current File:[" start at column 50, so the name field begins at column
    // 64 and is 11 cells wide up to the closing bracket.
    EXPECT_EQ(text_at(5, 64, 11), std::string(11, ' '));
}

TEST_F(StartedEditor, PaletteAndStateAfterStartUp) {
    // This compares the display with the program's own table and would not notice a wrong entry in
    // that table; the literal levels for entries 6 and 9 below do not depend on it.
    for (int i = 0; i < PaletteSize; ++i) {
        EXPECT_EQ(surface.levels[i][0], default_palette.entries[i].red) << "entry " << i;
        EXPECT_EQ(surface.levels[i][1], default_palette.entries[i].green) << "entry " << i;
        EXPECT_EQ(surface.levels[i][2], default_palette.entries[i].blue) << "entry " << i;
    }
    EXPECT_EQ(surface.levels[6][1], 25) << "brown is 45, 25, 0";
    EXPECT_EQ(surface.levels[9][0], 0) << "bright blue has no red";
    EXPECT_EQ(editor.current_block, 0);
    EXPECT_EQ(editor.current_colour, 0);
    // The editor's own record of the pointer and the state of the mouse device are kept apart, so
    // both are checked.
    EXPECT_EQ(editor.pointer_shown, 1);
    EXPECT_TRUE(pointer_visible());
    EXPECT_EQ(surface.text_colour, 9);
}

// A plain test and not the started-editor fixture, since here the start itself has to fail. The
// display is made unavailable before init_screen() runs.
TEST(StartUpWithoutDisplay, PrintsOneLineAndEndsWithStatusOne) {
    reset_program();
    script_display_available(false);
    testing::internal::CaptureStdout();
    // No exit gives this value, so it remains only if init_screen() returns without ending the
    // program, and the status check below then fails.
    int status = -1;
    try {
        init_screen();
    } catch (const ScriptedExit& exit) {
        status = exit.status;
    }
    // Pushes out what stdio may still hold in its buffer before the captured text is taken.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VGA required to run Tamsel\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(surface.mode, DisplayMode::None);
    EXPECT_FALSE(pointer_visible()) << "the mouse is not touched";
    // With no display neither the mouse nor the editor's record of it may have changed: the start
    // has to stop before the pointer is shown.
    EXPECT_EQ(editor.pointer_shown, 0);
}

} // namespace
