// The ColourBar's palette work through the poll: a right press on one swatch
// and its release on another swaps them with their cells, Ctrl + left copies
// and Shift + left ramps, and the page's armed taps do the same. Each case
// checks the store against the palette work itself, the undo step, and the
// screen pixel for pixel against a new editor that draws the same state
// afresh; a swap must leave the picture looking exactly as before.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blocks/history.h"
#include "blocks/palette_work.h"
#include "devices/input.h"
#include "files/block_image.h"
#include "screen/layout.h"
#include "screen/views.h"
#include "tamsel-blk/command_line.h"
#include "ui/event_poll.h"
#include "ui/palette_gestures.h"
#include "ui/tool_state.h"
#include "ui/undo_commands.h"

namespace {

constexpr int16_t ShownBlock = 2;
constexpr int RestX = 500, RestY = 460; // a pointer place that reaches nothing
constexpr int SwatchY = 390;

int swatch_x(int k) { return SwatchWidth * k + 20; }

int16_t poll_at(int x, int y, bool left = false, bool right = false, uint8_t modifiers = 0) {
    script_pointer(int16_t(x), int16_t(y), left, right, modifiers);
    return handle_event();
}

void click_swatch(int16_t colour) {
    poll_at(swatch_x(colour), SwatchY, true);
    poll_at(swatch_x(colour), SwatchY, false);
}

// A press on swatch `from` with the right button (or the left one with
// `modifiers`), held across to `to` (-1: over the grid) and let go there.
void drag(int from, int to, bool right, uint8_t modifiers = 0) {
    poll_at(swatch_x(from), SwatchY, !right, right, modifiers);
    int x = to >= 0 ? swatch_x(to) : 150, y = to >= 0 ? SwatchY : 150;
    poll_at(x, y, !right, right, modifiers);
    poll_at(x, y, false, false, modifiers);
    poll_at(RestX, RestY);
}

void tap_swatch(int k) {
    poll_at(swatch_x(k), SwatchY, true);
    poll_at(swatch_x(k), SwatchY, false);
}

// Every block holds every colour in stripes of its own, block 5 none of
// colour 5 and 12, so that a swap changes cells in some blocks and not in
// others.
BlockBank fixture_bank() {
    BlockBank bank;
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) {
                int16_t value = int16_t((b + c / 2 + r / 3) % 16);
                if (b == 5 && (value == 5 || value == 12)) value = 0;
                bank.blocks[b].cells[BlockSide * c + r] = value;
            }
    return bank;
}

// A palette with two entries alike (10 and 11), so that a copy of one onto
// the other changes nothing.
Palette fixture_palette() {
    Palette p = default_palette;
    p.entries[11] = p.entries[10];
    return p;
}

void start_editor(int16_t colour) {
    reset_program();
    palette = fixture_palette();
    init_screen();
    block_bank = fixture_bank();
    show_all_thumbnails();
    poll_at(320, ThumbnailTop + BlockFramePitch * ShownBlock + 10, true);
    poll_at(RestX, RestY);
    click_swatch(colour);
    poll_at(RestX, RestY);
    clear_history();
}

struct Shown {
    uint8_t pixels[ScreenHeight][ScreenWidth];
    uint8_t levels[PaletteEntries][3];
    BlockBank bank;
    Palette colours;
    int16_t colour;
};

Shown now() {
    Shown s;
    std::memcpy(s.pixels, surface.pixels, sizeof s.pixels);
    std::memcpy(s.levels, surface.levels, sizeof s.levels);
    s.bank = block_bank;
    s.colours = palette;
    s.colour = editor.current_colour;
    return s;
}

// The screen against a new editor given the same blocks, palette and
// choices; the first pixel that differs is named. The display's palette
// must be the stored one.
::testing::AssertionResult drawn_afresh(const Shown& shown) {
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = shown.colours.entries[i];
        if (shown.levels[i][0] != e.red || shown.levels[i][1] != e.green || shown.levels[i][2] != e.blue)
            return ::testing::AssertionFailure() << "display entry " << i << " is not the palette's";
    }
    reset_program();
    palette = shown.colours;
    init_screen();
    block_bank = shown.bank;
    show_all_thumbnails();
    poll_at(320, ThumbnailTop + BlockFramePitch * ShownBlock + 10, true);
    poll_at(RestX, RestY);
    click_swatch(shown.colour);
    poll_at(RestX, RestY);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (shown.pixels[y][x] != surface.pixels[y][x])
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(shown.pixels[y][x]) << ", drawn afresh "
                       << int(surface.pixels[y][x]);
    return ::testing::AssertionSuccess();
}

// The blocks as they look: every pixel of the EditGrid and the BlockColumn
// in the levels it shows, against an earlier screen.
::testing::AssertionResult picture_looks_the_same(const Shown& before, const Shown& after) {
    auto inside = [](int x, int y) {
        return (x < GridExtent && y < GridExtent) ||
               (x >= ThumbnailLeft && x < ThumbnailLeft + BlockSide && y >= ThumbnailTop &&
                y < ThumbnailTop + BlockFramePitch * BlocksInBank);
    };
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            if (!inside(x, y)) continue;
            const uint8_t *was = before.levels[before.pixels[y][x]], *is = after.levels[after.pixels[y][x]];
            if (std::memcmp(was, is, 3) != 0)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") looks different";
        }
    return ::testing::AssertionSuccess();
}

bool same_store(const BlockBank& bank, const Palette& colours) {
    return std::memcmp(&bank, &block_bank, sizeof bank) == 0 && std::memcmp(&colours, &palette, sizeof colours) == 0;
}

using Work = std::function<bool(BlockBank&, Palette&)>;

struct GestureCase {
    const char* name;
    int16_t colour;             // the current colour before
    std::function<void()> run;  // the input, through the poll
    Work expected;              // the palette work the store must show
    int16_t colour_after;       // the current colour after
    bool changes;               // whether it is an undo step
    int16_t colour_undone = -1; // the current colour after an undo (-1: colour_after): a swap's follows back
};

Work swap(int a, int b) {
    return [a, b](BlockBank& k, Palette& p) { return swap_entries(k, p, a, b); };
}
Work copy(int a, int b) {
    return [a, b](BlockBank&, Palette& p) { return copy_entry(p, a, b); };
}
Work ramp(int a, int b) {
    return [a, b](BlockBank&, Palette& p) { return ramp_entries(p, a, b); };
}
const Work nothing = [](BlockBank&, Palette&) { return false; };

const std::vector<GestureCase>& gesture_cases() {
    static const std::vector<GestureCase> cases = {
        {"right press on 3, release on 9: swapped with their cells", 14, [] { drag(3, 9, true); }, swap(3, 9), 14,
         true},
        {"a swap of the current colour: it follows its entry", 5, [] { drag(5, 12, true); }, swap(5, 12), 12, true, 5},
        {"a swap onto the current colour: it follows its entry", 12, [] { drag(5, 12, true); }, swap(5, 12), 5, true,
         12},
        {"a swap of 0 and 15, the background's colour", 4, [] { drag(15, 0, true); }, swap(15, 0), 4, true},
        {"Ctrl + left from 6 to 2: 2 takes 6's levels, 6 picked", 9, [] { drag(6, 2, false, ModifierCtrl); },
         copy(6, 2), 6, true},
        {"Shift + left from 1 to 8: the ramp, 1 picked", 9, [] { drag(1, 8, false, ModifierShift); }, ramp(1, 8), 1,
         true},
        {"Shift + left from 8 to 1: the same ramp, 8 picked", 9, [] { drag(8, 1, false, ModifierShift); }, ramp(8, 1),
         8, true},
        {"a ramp of neighbours changes nothing: no step", 9, [] { drag(6, 7, false, ModifierShift); }, nothing, 6,
         false},
        {"a copy of equal levels changes nothing: no step", 9, [] { drag(10, 11, false, ModifierCtrl); }, nothing, 10,
         false},
        {"a swap of equal entries swaps their cells", 9, [] { drag(10, 11, true); }, swap(10, 11), 9, true},
        {"released on the same swatch: only the pick", 9, [] { drag(6, 6, false, ModifierCtrl); }, nothing, 6, false},
        {"released over the grid: only the pick", 9, [] { drag(6, -1, false, ModifierShift); }, nothing, 6, false},
        {"a right press let go over the grid: nothing", 9, [] { drag(3, -1, true); }, nothing, 9, false},
        {"Swap armed during the button's own tap, taps on 3 and 9", 14,
         [] {
             // The touch button's tap, off the bar, handled in a poll before
             // the gestures have seen that press.
             poll_at(RestX, RestY, true);
             palette_tools.left_held = false;
             arm_palette_work(PaletteWork::Swap);
             poll_at(RestX, RestY, true);
             poll_at(RestX, RestY);
             tap_swatch(3);
             tap_swatch(9);
         },
         swap(3, 9), 14, true},
        {"Copy armed, taps on 6 and 2: 6 picked", 9,
         [] {
             arm_palette_work(PaletteWork::Copy);
             tap_swatch(6);
             tap_swatch(2);
         },
         copy(6, 2), 6, true},
        {"Ramp armed, taps on 8 and 1", 9,
         [] {
             arm_palette_work(PaletteWork::Ramp);
             tap_swatch(8);
             tap_swatch(1);
         },
         ramp(8, 1), 8, true},
        {"Ramp armed, a tap off the bar ends it; the next taps only pick", 9,
         [] {
             arm_palette_work(PaletteWork::Ramp);
             poll_at(RestX, RestY, true);
             poll_at(RestX, RestY);
             tap_swatch(1);
             tap_swatch(8);
         },
         nothing, 8, false},
        {"Copy armed twice is not armed", 9,
         [] {
             arm_palette_work(PaletteWork::Copy);
             arm_palette_work(PaletteWork::Copy);
             tap_swatch(6);
             tap_swatch(2);
         },
         nothing, 2, false},
    };
    return cases;
}

TEST(PaletteGestures, EachWorkChangesTheStoreAndTheScreenAsOneStep) {
    for (const GestureCase& g : gesture_cases()) {
        SCOPED_TRACE(g.name);
        start_editor(g.colour);
        const Shown before = now();
        g.run();
        BlockBank expected_bank = before.bank;
        Palette expected_colours = before.colours;
        EXPECT_EQ(g.expected(expected_bank, expected_colours), g.changes);
        EXPECT_TRUE(same_store(expected_bank, expected_colours));
        EXPECT_EQ(editor.current_colour, g.colour_after);
        EXPECT_EQ(editor.current_block, ShownBlock);
        EXPECT_EQ(history_usage().undo_steps, g.changes ? 1 : 0);
        EXPECT_EQ(work_unsaved(), g.changes);
        EXPECT_EQ(armed_palette_work(), PaletteWork::None);
        EXPECT_TRUE(pointer_visible());
        const Shown after = now();
        // Only a swap changes cells, and then the picture must look as before.
        if (std::memcmp(&after.bank, &before.bank, sizeof after.bank) != 0) {
            EXPECT_TRUE(picture_looks_the_same(before, after));
        }
        if (g.changes) {
            HistoryChange change = undo_step();
            EXPECT_TRUE(change.done);
            EXPECT_EQ(change.kind, StepKind::Palette);
            EXPECT_TRUE(same_store(before.bank, before.colours)) << "after undo";
            EXPECT_FALSE(can_undo());
            redo_step();
            EXPECT_TRUE(same_store(after.bank, after.colours)) << "after redo";
        }
        EXPECT_TRUE(drawn_afresh(after));
    }
}

// Undo and redo through the keys bring the screen back with the store, and
// the current colour follows a swapped entry back and forth.
TEST(PaletteGestures, UndoThroughTheKeysRedrawsWhatTheWorkChanged) {
    auto press = [](int16_t key, uint8_t modifiers) {
        script_command_key(key, modifiers, true);
        script_command_key(key, modifiers, false);
        poll_at(RestX, RestY);
    };
    for (const GestureCase& g : gesture_cases()) {
        if (!g.changes) continue;
        SCOPED_TRACE(g.name);
        start_editor(g.colour);
        const Shown before = now();
        g.run();
        const Shown worked = now();
        press('z', ModifierCtrl);
        EXPECT_TRUE(same_store(before.bank, before.colours));
        EXPECT_EQ(editor.current_colour, g.colour_undone >= 0 ? g.colour_undone : g.colour_after);
        Shown undone = now();
        EXPECT_TRUE(drawn_afresh(undone));
        // drawn_afresh leaves a new editor with the undone state; the step
        // is made again by the same input, then taken back and put again.
        start_editor(g.colour);
        g.run();
        press('z', ModifierCtrl);
        press('y', ModifierCtrl);
        EXPECT_TRUE(same_store(worked.bank, worked.colours));
        EXPECT_EQ(editor.current_colour, g.colour_after);
        EXPECT_TRUE(drawn_afresh(now()));
    }
}

// While the button is held over another swatch, that swatch's ColourMarker
// box is outlined; moving on puts it back, the current colour's dot too.
TEST(PaletteGestures, TheSwatchHeldOverShowsWhereTheWorkWouldGo) {
    struct Box {
        int k;
        bool outlined(int colour) const {
            int left = SwatchWidth * k + ColourMarkerInset, top = ColourMarkerStrip.y1;
            for (int d = 0; d <= ColourMarkerSize; ++d)
                if (pixel(left + d, top) != colour || pixel(left + d, top + ColourMarkerSize) != colour ||
                    pixel(left, top + d) != colour || pixel(left + ColourMarkerSize, top + d) != colour)
                    return false;
            return true;
        }
    };
    start_editor(9);
    const Shown before = now();
    // Right press on 3, held over 7, then over 9 (the current colour's dot).
    poll_at(swatch_x(3), SwatchY, false, true);
    EXPECT_TRUE(std::memcmp(before.pixels, surface.pixels, sizeof before.pixels) == 0)
        << "the press alone shows nothing";
    poll_at(swatch_x(7), SwatchY, false, true);
    EXPECT_TRUE((Box{7}.outlined(MarkerColour)));
    poll_at(swatch_x(9), SwatchY, false, true);
    EXPECT_TRUE((Box{9}.outlined(MarkerColour)));
    int left7 = SwatchWidth * 7 + ColourMarkerInset;
    EXPECT_TRUE(area_is(left7, ColourMarkerStrip.y1, left7 + ColourMarkerSize, ColourMarkerStrip.y2, Black))
        << "7's box put back";
    poll_at(swatch_x(3), SwatchY, false, true);
    EXPECT_TRUE(std::memcmp(before.pixels, surface.pixels, sizeof before.pixels) == 0)
        << "back over the swatch pressed: the strip as before, 9's dot whole";
    poll_at(RestX, RestY, false, true);
    poll_at(RestX, RestY);
    EXPECT_TRUE(std::memcmp(before.pixels, surface.pixels, sizeof before.pixels) == 0);
    EXPECT_TRUE(same_store(before.bank, before.colours));

    // At start-up no ColourMarker is shown: an outline over colour 0's box
    // leaves no dot when it goes.
    reset_program();
    init_screen();
    const Shown start = now();
    poll_at(swatch_x(3), SwatchY, false, true);
    poll_at(swatch_x(0), SwatchY, false, true);
    EXPECT_TRUE((Box{0}.outlined(MarkerColour)));
    poll_at(swatch_x(3), SwatchY, false, true);
    EXPECT_TRUE(std::memcmp(start.pixels, surface.pixels, sizeof start.pixels) == 0);

    // The page's first tap outlines A's box until the second.
    start_editor(9);
    arm_palette_work(PaletteWork::Swap);
    EXPECT_EQ(armed_palette_work(), PaletteWork::Swap);
    tap_swatch(4);
    EXPECT_TRUE((Box{4}.outlined(MarkerColour)));
    tap_swatch(4);
    EXPECT_EQ(armed_palette_work(), PaletteWork::None);
    EXPECT_EQ(editor.current_colour, 4) << "a second tap on A only picks it";
}

// Over the board the places show the swapped cells as well, looking the same.
TEST(PaletteGestures, ASwapOverTheBoardRedrawsThePlaces) {
    start_editor(9);
    script_command_key('b', 0, true);
    script_command_key('b', 0, false);
    poll_at(RestX, RestY);
    // Blocks 2 and 5 on places of the board's top row.
    poll_at(320, ThumbnailTop + BlockFramePitch * 5 + 10, true);
    poll_at(RestX, RestY);
    poll_at(5, 5, true);
    poll_at(RestX, RestY);
    poll_at(320, ThumbnailTop + BlockFramePitch * ShownBlock + 10, true);
    poll_at(RestX, RestY);
    poll_at(35, 5, true);
    poll_at(RestX, RestY);
    clear_history();
    const Shown before = now();
    drag(2, 6, true);
    BlockBank bank = before.bank;
    Palette colours = before.colours;
    ASSERT_TRUE(swap_entries(bank, colours, 2, 6));
    EXPECT_TRUE(same_store(bank, colours));
    const Shown after = now();
    EXPECT_TRUE(picture_looks_the_same(before, after));
    // Every pixel of the two places shows the index its cell now holds.
    for (int place = 0; place < 2; ++place) {
        int b = place == 0 ? 5 : ShownBlock;
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r)
                ASSERT_EQ(pixel(BoardPlaceSize * place + c, r), block_bank.blocks[b].cells[BlockSide * c + r])
                    << "place " << place << " cell (" << c << ", " << r << ")";
    }
}

// tamsel-blk palette --swap, --copy and --ramp give the file the editor's
// gestures give the store, on the same file.
TEST(PaletteGestures, TheConverterGivesTheEditorsResults) {
    struct Case {
        const char* option;
        std::function<void()> gesture;
    };
    const Case cases[] = {
        {"--swap", [] { drag(3, 9, true); }},
        {"--copy", [] { drag(6, 2, false, ModifierCtrl); }},
        {"--ramp", [] { drag(13, 2, false, ModifierShift); }},
    };
    const std::string pairs[] = {"3,9", "6,2", "13,2"};
    TempFolder folder;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        start_editor(9);
        std::vector<uint8_t> file(BlockFileSize);
        encode_block_image(block_bank, palette, file.data());
        write_bytes("T.BLK", file);
        c.gesture();
        std::vector<uint8_t> edited(BlockFileSize);
        encode_block_image(block_bank, palette, edited.data());
        ASSERT_NE(edited, file) << "the gesture changed something";

        std::vector<std::string> words = {"tamsel-blk", "palette", "T.BLK", c.option, pairs[n++]};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ASSERT_EQ(run_command_line(int(words.size()), argv.data()), 0);
        EXPECT_EQ(read_bytes("T.BLK"), edited);
    }
}

} // namespace
