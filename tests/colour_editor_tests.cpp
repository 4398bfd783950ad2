// Typing a colour level: the conversion of the entry and one edit end to
// end through the poll.
#include "tests/fixture.h"

#include <cstring>

#include "blocks/history.h"
#include "devices/input.h"
#include "devices/key_codes.h"
#include "screen/layout.h"
#include "ui/colour_editor.h"
#include "ui/event_poll.h"

namespace {

// Leading blanks and a sign are accepted, then digits up to the first other character, and the
// result is held to 0 to 63. So 5A gives 5, A5 gives 0 as no digit comes first, 99 becomes 63 and
// -5 becomes 0.
TEST(LevelFromEntry, ConvertsAndClamps) {
    struct Case {
        const char* entry;
        int16_t level;
    } cases[] = {
        {"", 0},    {"7", 7},  {"99", 63}, {"A5", 0}, {"5A", 5},   {" 5", 5}, {"63", 63},
        {"64", 63}, {"  ", 0}, {"\t9", 9}, {"-5", 0}, {"+12", 12}, {"0", 0},  {"5 3", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(level_from_entry(c.entry), c.level) << '"' << c.entry << '"';
}

// One pointer state and one pass of the event poll. A press on a level box stays inside this call
// until the entry ends, so its keys must be queued before.
int16_t poll(int x, int y, bool left) {
    script_pointer(int16_t(x), int16_t(y), left);
    return handle_event();
}

// Goes through the edit twice: once stopped in the middle, to look at the prompt, and once to the
// end, to look at the result.
TEST_F(StartedEditor, EditingALevelRecoloursEverythingOfThatIndex) {
    poll(7 * 40 + 20, 400, true); // colour 7, grey 45, 45, 45
    poll(200, 200, false);
    uint8_t before[ScreenHeight][ScreenWidth];
    std::memcpy(before, surface.pixels, sizeof before);

    // No Enter is queued, so the field asks for a key that is not there and the exception leaves
    // the prompt standing on the screen.
    script_keys("2");
    script_pointer(48, 325, true); // the green box
    EXPECT_THROW(handle_event(), ScriptExhausted) << "waits in the field";
    // The prompt in the prompt text colour, the brackets, the field.
    EXPECT_EQ(text_at(19, 39, 35), "Please enter the GREEN value (0-63)");
    EXPECT_EQ(ink_at(19, 39 + 7), 2) << "green prompt in colour 2";
    EXPECT_EQ(text_at(20, 48, 4), "[2 ]");
    EXPECT_EQ(ink_at(20, 48), 2);
    EXPECT_FALSE(pointer_visible()) << "pointer hidden during the entry";

    // Run the whole edit again from the start, this time to the end.
    reset_program();
    // The exception broke off the poll halfway, so the second run needs a fresh program and its
    // own snapshot.
    init_screen();
    poll(7 * 40 + 20, 400, true);
    poll(200, 200, false);
    std::memcpy(before, surface.pixels, sizeof before);
    script_keys("2\r");
    EXPECT_EQ(poll(48, 325, true), 1);

    EXPECT_EQ(palette.entries[7].green, 2);
    EXPECT_EQ(palette.entries[7].red, 45);
    EXPECT_EQ(palette.entries[7].blue, 45);
    // The level is kept in the palette and in the surface, where 0, 1 and 2 are red, green and
    // blue. Both must follow the edit.
    EXPECT_EQ(surface.levels[7][0], 45);
    EXPECT_EQ(surface.levels[7][1], 2);
    EXPECT_EQ(surface.levels[7][2], 45);
    EXPECT_TRUE(area_is(PromptArea.x1, PromptArea.y1, PromptArea.x2, PromptArea.y2, 0)) << "prompt cleared";
    // A bar starts at x = 57 and is one pixel wider than its level: level 2 covers 57 to 59, and
    // the highest, 63, would end at 120. The rest up to there must be cleared of the old 45.
    EXPECT_TRUE(area_is(57, 319, 59, 331, 2)) << "green bar of level 2";
    EXPECT_TRUE(area_is(60, 319, 120, 331, 0));
    EXPECT_TRUE(area_is(57, 303, 57 + 45, 315, 4)) << "red bar untouched";
    EXPECT_TRUE(area_is(57, 335, 57 + 45, 347, 1)) << "blue bar untouched";
    EXPECT_TRUE(area_is(122, 303, 140, 348, 7)) << "sample";
    EXPECT_EQ(text_at(21, 25, 2), " 2");
    EXPECT_EQ(text_at(20, 25, 2), "45");
    EXPECT_TRUE(pointer_visible());
    EXPECT_EQ(editor.pointer_shown, 1);

    // Outside the sliders and the prompt area nothing was redrawn: the grid,
    // frames, sample outline and panel keep index 7 and so take the new colour.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            // The parts an edit may redraw: bars and sample, the prompt, the readout in the top
            // text row, and the three level numbers. Text rows and columns count from 1 in cells
            // of 8 by 16, so row 20, column 25 starts at (192, 304).
            bool redrawn = (x >= 57 && x <= 140 && y >= 301 && y <= 351) ||
                           (x >= PromptArea.x1 && x <= PromptArea.x2 && y >= PromptArea.y1 && y <= PromptArea.y2) ||
                           (y < 16 && x >= 8 * 55 && x < 8 * 73) || (y >= 304 && y < 352 && x >= 192 && x < 208);
            // Pixels hold colour indices, not levels, so a new level for index 7 must leave them
            // as they were.
            if (!redrawn && surface.pixels[y][x] != before[y][x]) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") changed";
                // Stops at the first pixel, as a wrong redraw could otherwise report thousands.
                return;
            }
        }
    EXPECT_EQ(pixel(0, 55), 7);
    EXPECT_EQ(pixel(400, 100), 7);
}

// Colours 4, 2 and 1 are the ones the red, green and blue bars are drawn in, so here the edit
// alters the colour of a bar as well as its length. Colour 0 is added as the last case.
TEST_F(StartedEditor, EditingTheBarColoursChangesTheBarsThemselves) {
    struct Case {
        int colour;
        int box_y;
        const char* keys;
        int component; // 0 red, 1 green, 2 blue
        int16_t level;
    } cases[] = {
        {4, 309, "99\r", 0, 63},
        {2, 325, "\r", 1, 0},
        {1, 341, "5A\r", 2, 5},
        {0, 309, " 5\r", 0, 5},
    };
    for (const Case& c : cases) {
        reset_program();
        init_screen();
        // Colour 0 is already chosen after a fresh start and needs no click.
        if (c.colour != 0) poll(c.colour * 40 + 20, 400, true);
        script_keys(c.keys);
        poll(48, c.box_y, true);
        const PaletteEntry& entry = palette.entries[c.colour];
        int16_t stored = c.component == 0 ? entry.red : c.component == 1 ? entry.green : entry.blue;
        EXPECT_EQ(stored, c.level) << "colour " << c.colour;
        EXPECT_EQ(surface.levels[c.colour][c.component], c.level) << "colour " << c.colour;
        char shown[8];
        // Padded to two characters like the readout, whose rows 20, 21 and 22 are red, green and
        // blue.
        std::snprintf(shown, sizeof shown, "%2d", c.level);
        EXPECT_EQ(text_at(20 + c.component, 25, 2), shown) << "colour " << c.colour;
    }
}

// Escape at a level prompt: the level as it was, no step, the PromptArea
// clear and everything else on the screen as before the click.
TEST_F(StartedEditor, EscapeCancelsALevelPrompt) {
    struct Case {
        const char* what;
        int box_y;
        // Key codes and not a string, since an arrow key arrives as two codes, ExtendedKey and
        // then its scan code.
        std::vector<int16_t> keys;
    };
    const Case cases[] = {
        {"red, Escape at once", 309, {EscapeKey}},
        {"green, a level typed", 325, {'1', '2', EscapeKey}},
        {"blue, Up then Escape", 341, {'3', ExtendedKey, ScanUp, EscapeKey}},
    };
    for (const Case& c : cases) {
        reset_program();
        init_screen();
        poll(6 * 40 + 20, 400, true); // colour 6: 45, 25, 0
        poll(200, 200, false);
        script_keys("7\r");
        // This edit gives the cancelled one something to spoil: a step in the history and a
        // remembered entry that differs from what the cases type.
        poll(48, 309, true); // red of colour 6 -> 7, one step and a level entry of "7"
        poll(200, 200, false);
        uint8_t before[ScreenHeight][ScreenWidth];
        std::memcpy(before, surface.pixels, sizeof before);
        const Palette palette_before = palette;
        int steps = history_usage().undo_steps;

        for (int16_t key : c.keys) script_key(key);
        EXPECT_EQ(poll(48, c.box_y, true), 1) << c.what;
        // Escape must be the key that ends the entry, with nothing left for a later prompt.
        EXPECT_EQ(script_keys_left(), 0u) << c.what;
        // Back to where the pointer stood at the snapshot, so that both pictures are taken alike.
        poll(200, 200, false);

        EXPECT_EQ(std::memcmp(&palette, &palette_before, sizeof palette), 0) << c.what;
        EXPECT_EQ(surface.levels[6][0], 7) << c.what;
        EXPECT_EQ(surface.levels[6][1], 25) << c.what;
        EXPECT_EQ(surface.levels[6][2], 0) << c.what;
        // The typed 12 or 3 must not replace the entry remembered from the last finished edit.
        EXPECT_STREQ(editor.level_entry, "7") << c.what;
        EXPECT_EQ(history_usage().undo_steps, steps) << c.what << ": no step";
        EXPECT_TRUE(area_is(PromptArea.x1, PromptArea.y1, PromptArea.x2, PromptArea.y2, 0)) << c.what;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                // Bars, sample and level numbers are not excepted here, unlike after a finished
                // edit: a cancelled one must leave them as they were.
                bool prompt = x >= PromptArea.x1 && x <= PromptArea.x2 && y >= PromptArea.y1 && y <= PromptArea.y2;
                bool readout = y < 16 && x >= 8 * 55 && x < 8 * 73;
                if (!prompt && !readout && surface.pixels[y][x] != before[y][x]) {
                    ADD_FAILURE() << c.what << ": pixel (" << x << ", " << y << ") changed";
                    return;
                }
            }
        EXPECT_TRUE(pointer_visible()) << c.what;
        EXPECT_EQ(editor.pointer_shown, 1) << c.what;
    }
}

// The pointer is hidden during the entry, but pointer_shown must still be 1 afterwards and the
// pointer visible again. Enter alone is enough to finish an edit.
TEST_F(StartedEditor, LevelEditLeavesPointerShownFlagAlone) {
    script_keys("\r");
    poll(48, 309, true);
    EXPECT_EQ(editor.pointer_shown, 1);
    EXPECT_TRUE(pointer_visible());
}

} // namespace
