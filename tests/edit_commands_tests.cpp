// The editing tools through the poll: the keys, the right button and the
// presses with Shift and Ctrl on a fixture block, what each leaves in the
// store and its undo step, and the screen afterwards pixel for pixel against
// a fresh drawing of the same state; the tiled preview and the help screen.
#include "tests/fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blocks/history.h"
#include "devices/colour_levels.h"
#include "devices/input.h"
#include "devices/key_codes.h"
#include "screen/layout.h"
#include "screen/views.h"
#include "ui/event_poll.h"

namespace {

constexpr int Last = BlockSide - 1;
constexpr int16_t FillColour = 14;
constexpr int16_t RegionColour = 5;
constexpr int16_t ShownBlock = 2;       // not block 0: the edits must use the shown block
constexpr int RestX = 500, RestY = 460; // a pointer place that reaches nothing

int16_t key_code(int16_t scan) { return int16_t(CommandKeyExtended + scan); }

// The fixture: a region of RegionColour (columns 2..5 of rows 2..4, and
// (2, 5) below it through a side), two cells of that colour that touch it
// only at a corner or not at all, and four different corners with a
// neighbour, so that every flip and turn moves something visible.
int16_t fixture_cell(int c, int r) {
    if (c >= 2 && c <= 5 && r >= 2 && r <= 4) return RegionColour;
    if (c == 2 && r == 5) return RegionColour;                           // through a side: filled
    if ((c == 6 && r == 5) || (c == 10 && r == 10)) return RegionColour; // a corner, apart: kept
    if (c == 0 && r == 0) return 9;
    if (c == 1 && r == 0) return 4;
    if (c == Last && r == 0) return 7;
    if (c == 0 && r == Last) return 3;
    if (c == Last && r == Last) return 12;
    if (c == 15 && r == 20) return 1;
    return 0;
}

Block fixture_block() {
    Block block;
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) block.cells[BlockSide * c + r] = fixture_cell(c, r);
    return block;
}

// Another block, for pastes.
int16_t other_cell(int c, int r) { return int16_t((c * 7 + r * 3) % 16); }

using CellRule = std::function<int16_t(int c, int r)>;

// The clipboard text of a rule's block, with the given line end.
std::string text_of(const CellRule& rule, const char* line_end) {
    std::string text;
    for (int r = 0; r < BlockSide; ++r) {
        for (int c = 0; c < BlockSide; ++c) text += "0123456789abcdef"[rule(c, r)];
        text += line_end;
    }
    return text;
}

int16_t poll_at(int x, int y, bool left = false, bool right = false, uint8_t modifiers = 0) {
    script_pointer(int16_t(x), int16_t(y), left, right, modifiers);
    return handle_event();
}

// A command key pressed (and released) and the poll that takes it.
int16_t press_key(int16_t code, uint8_t modifiers = 0) {
    script_command_key(code, modifiers, true);
    script_command_key(code, modifiers, false);
    return poll_at(RestX, RestY);
}

// A click on cell (c, r): the press and its release.
void click_cell(int c, int r, uint8_t modifiers, bool right = false) {
    int x = GridPitch * c + 5, y = GridPitch * r + 5;
    poll_at(x, y, !right, right, modifiers);
    poll_at(x, y, false, false, modifiers);
    poll_at(RestX, RestY); // moved away: the readout blank again
}

void click_swatch(int16_t colour) {
    poll_at(SwatchWidth * colour + 20, 390, true);
    poll_at(SwatchWidth * colour + 20, 390, false);
}

// The editor started, the fixture in block ShownBlock, that block shown and
// `colour` picked, with an empty history.
void start_with_fixture(int16_t colour) {
    reset_program();
    init_screen();
    block_bank.blocks[ShownBlock] = fixture_block();
    block_bank.blocks[0].cells[0] = 8; // a block that must stay as it is
    show_all_thumbnails();
    poll_at(320, ThumbnailTop + BlockFramePitch * ShownBlock + 10, true);
    poll_at(RestX, RestY);
    click_swatch(colour);
    clear_history();
}

struct SavedState {
    uint8_t pixels[ScreenHeight][ScreenWidth];
    BlockBank bank;
    int16_t block, colour;
};

SavedState saved, fresh;

void save_state(SavedState& state) {
    std::memcpy(state.pixels, surface.pixels, sizeof state.pixels);
    state.bank = block_bank;
    state.block = editor.current_block;
    state.colour = editor.current_colour;
}

// A screen saved by save_state against a new editor that is given the same
// blocks and choices and draws them afresh; the first pixel that differs is
// named. The program goes on from that new editor.
::testing::AssertionResult drawn_afresh(const SavedState& saved) {
    reset_program();
    init_screen();
    block_bank = saved.bank;
    show_all_thumbnails();
    poll_at(320, ThumbnailTop + BlockFramePitch * saved.block + 10, true);
    poll_at(RestX, RestY);
    if (saved.colour != 0) click_swatch(saved.colour);
    poll_at(RestX, RestY);
    save_state(fresh);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (saved.pixels[y][x] != fresh.pixels[y][x])
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(saved.pixels[y][x]) << ", drawn afresh "
                       << int(fresh.pixels[y][x]);
    return ::testing::AssertionSuccess();
}

// The first cell of the shown block that differs from the rule.
::testing::AssertionResult shown_block_is(const CellRule& rule) {
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r)
            if (block_cell(ShownBlock, c, r) != rule(c, r))
                return ::testing::AssertionFailure() << "cell (" << c << ", " << r << ") is "
                                                     << block_cell(ShownBlock, c, r) << ", expected " << rule(c, r);
    return ::testing::AssertionSuccess();
}

bool other_blocks_unchanged(const BlockBank& before) {
    for (int b = 0; b < BlocksInBank; ++b)
        if (b != ShownBlock && std::memcmp(&before.blocks[b], &block_bank.blocks[b], sizeof(Block)) != 0) return false;
    return true;
}

SavedState after;

// The screen now against a fresh drawing of the store and choices now.
::testing::AssertionResult screen_as_drawn_afresh() {
    save_state(after);
    return drawn_afresh(after);
}

struct EditCase {
    const char* name;
    int16_t colour;                 // the current colour during the edit
    std::function<void()> run;      // the input, through the poll
    CellRule expected;              // the shown block afterwards
    bool changes;                   // whether it is an undo step
    const char* clipboard_before;   // the desktop's clipboard text, or null for none
    CellRule undone = fixture_cell; // the shown block after undoing that step
};

const CellRule unchanged = fixture_cell;

const std::vector<EditCase>& edit_cases() {
    static const std::vector<EditCase> cases = {
        {"Shift press fills through sides, not corners", FillColour, [] { click_cell(3, 3, ModifierShift); },
         [](int c, int r) {
             bool region = (c >= 2 && c <= 5 && r >= 2 && r <= 4) || (c == 2 && r == 5);
             return region ? FillColour : fixture_cell(c, r);
         },
         true, nullptr},
        {"Shift press on the edge fills the background around everything", FillColour,
         [] { click_cell(Last, 15, ModifierShift); },
         [](int c, int r) { return fixture_cell(c, r) == 0 ? FillColour : fixture_cell(c, r); }, true, nullptr},
        {"Shift press with the cell's own colour is no step", RegionColour, [] { click_cell(3, 3, ModifierShift); },
         unchanged, false, nullptr},
        {"Ctrl press replaces the colour everywhere", FillColour, [] { click_cell(10, 10, ModifierCtrl); },
         [](int c, int r) { return fixture_cell(c, r) == RegionColour ? FillColour : fixture_cell(c, r); }, true,
         nullptr},
        {"Ctrl and Shift together do nothing", FillColour, [] { click_cell(3, 3, ModifierCtrl | ModifierShift); },
         unchanged, false, nullptr},
        {"H flips left to right", 0, [] { press_key('h'); }, [](int c, int r) { return fixture_cell(Last - c, r); },
         true, nullptr},
        {"V flips top to bottom", 0, [] { press_key('v'); }, [](int c, int r) { return fixture_cell(c, Last - r); },
         true, nullptr},
        {"R turns clockwise: the top row becomes the right column", 0, [] { press_key('r'); },
         [](int c, int r) { return fixture_cell(r, Last - c); }, true, nullptr},
        {"Shift+R turns anticlockwise: the top row becomes the left column", 0, [] { press_key('r', ModifierShift); },
         [](int c, int r) { return fixture_cell(Last - r, c); }, true, nullptr},
        {"Right arrow: the right column comes in on the left", 0, [] { press_key(key_code(ScanRight)); },
         [](int c, int r) { return fixture_cell((c + Last) % BlockSide, r); }, true, nullptr},
        {"Left arrow", 0, [] { press_key(key_code(ScanLeft)); },
         [](int c, int r) { return fixture_cell((c + 1) % BlockSide, r); }, true, nullptr},
        {"Up arrow: the top row comes in at the bottom", 0, [] { press_key(key_code(ScanUp)); },
         [](int c, int r) { return fixture_cell(c, (r + 1) % BlockSide); }, true, nullptr},
        {"Down arrow", 0, [] { press_key(key_code(ScanDown)); },
         [](int c, int r) { return fixture_cell(c, (r + Last) % BlockSide); }, true, nullptr},
        {"Delete clears to colour 0", 0, [] { press_key(key_code(ScanDelete)); }, [](int, int) { return int16_t(0); },
         true, nullptr},
        {"Ctrl+X cuts: the block cleared", 0, [] { press_key('x', ModifierCtrl); }, [](int, int) { return int16_t(0); },
         true, nullptr},
        {"Ctrl+V pastes the desktop's text (CR LF lines)", 0, [] { press_key('v', ModifierCtrl); }, other_cell, true,
         "text"},
        {"Ctrl+V of other text changes nothing", 0, [] { press_key('v', ModifierCtrl); }, unchanged, false, "hello\n"},
        {"Ctrl+V of a line short changes nothing", 0, [] { press_key('v', ModifierCtrl); }, unchanged, false, "short"},
        {"Ctrl+V without desktop text and without a copy changes nothing", 0, [] { press_key('v', ModifierCtrl); },
         unchanged, false, nullptr},
        {"Ctrl+V without desktop text pastes the editor's own copy", 0,
         [] {
             press_key('c', ModifierCtrl);
             press_key(key_code(ScanDelete));
             clear_history();
             script_set_clipboard(nullptr);
             press_key('v', ModifierCtrl);
         },
         unchanged, true, nullptr, [](int, int) { return int16_t(0); }},
        {"Keys with other modifiers do nothing", 0,
         [] {
             press_key('h', ModifierCtrl);
             press_key('v', ModifierShift);
             press_key(key_code(ScanDelete), ModifierShift);
             press_key('c', ModifierCtrl | ModifierShift);
             press_key('q');
             press_key(key_code(ScanF1 + 1));
         },
         unchanged, false, nullptr},
    };
    return cases;
}

TEST(EditTools, EachEditThroughThePollGivesItsCellsItsUndoAndItsScreen) {
    const std::string good_text = text_of(other_cell, "\r\n");
    const std::string short_text = text_of(other_cell, "\n").substr(0, (BlockSide - 1) * (BlockSide + 1));
    for (const EditCase& e : edit_cases()) {
        SCOPED_TRACE(e.name);
        start_with_fixture(e.colour);
        if (e.clipboard_before == nullptr)
            script_set_clipboard(nullptr);
        else if (std::strcmp(e.clipboard_before, "text") == 0)
            script_set_clipboard(good_text.c_str());
        else if (std::strcmp(e.clipboard_before, "short") == 0)
            script_set_clipboard(short_text.c_str());
        else
            script_set_clipboard(e.clipboard_before);
        BlockBank before = block_bank;
        e.run();
        EXPECT_TRUE(shown_block_is(e.expected));
        EXPECT_TRUE(other_blocks_unchanged(before));
        EXPECT_EQ(history_usage().undo_steps, e.changes ? 1 : 0);
        EXPECT_EQ(editor.current_block, ShownBlock);
        save_state(after);
        if (e.changes) {
            HistoryChange change = undo_step();
            EXPECT_TRUE(change.done);
            EXPECT_EQ(change.kind, StepKind::Edit);
            EXPECT_EQ(change.shown_block, ShownBlock);
            EXPECT_TRUE(shown_block_is(e.undone)) << "after undo";
            EXPECT_FALSE(can_undo());
        }
        EXPECT_TRUE(drawn_afresh(after));
    }
}

TEST(EditTools, IdentitiesGiveTheBlockBackAndTheScreenAsBefore) {
    struct Identity {
        const char* name;
        int16_t code;
        uint8_t modifiers;
        int times;
    } identities[] = {
        {"H twice", 'h', 0, 2},
        {"V twice", 'v', 0, 2},
        {"R four times", 'r', 0, 4},
        {"Shift+R four times", 'r', ModifierShift, 4},
        {"right thirty times", key_code(ScanRight), 0, BlockSide},
        {"left thirty times", key_code(ScanLeft), 0, BlockSide},
        {"up thirty times", key_code(ScanUp), 0, BlockSide},
        {"down thirty times", key_code(ScanDown), 0, BlockSide},
    };
    for (const Identity& identity : identities) {
        SCOPED_TRACE(identity.name);
        start_with_fixture(0);
        // Every press comes as its own poll, as the desktop delivers them.
        for (int i = 0; i < identity.times; ++i) press_key(identity.code, identity.modifiers);
        EXPECT_TRUE(shown_block_is(fixture_cell));
        EXPECT_EQ(history_usage().undo_steps, identity.times) << "each press is a step of its own";
        EXPECT_TRUE(screen_as_drawn_afresh());
    }
}

TEST(EditTools, CopyPutsTheBlockOnTheDesktopAsText) {
    start_with_fixture(0);
    press_key('c', ModifierCtrl);
    ASSERT_NE(script_clipboard(), nullptr);
    EXPECT_EQ(std::string(script_clipboard()), text_of(fixture_cell, "\n"));
    EXPECT_EQ(history_usage().undo_steps, 0) << "a copy changes nothing";
    press_key('x', ModifierCtrl);
    EXPECT_EQ(std::string(script_clipboard()), text_of(fixture_cell, "\n"));
    // Pasted into another block, then undone.
    poll_at(320, ThumbnailTop + BlockFramePitch * 5 + 10, true);
    poll_at(RestX, RestY);
    press_key('v', ModifierCtrl);
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) ASSERT_EQ(block_cell(5, c, r), fixture_cell(c, r)) << c << ", " << r;
    EXPECT_EQ(history_usage().undo_steps, 2);
}

TEST(EditTools, RightButtonPicksTheCellsColourAsItsSwatchWould) {
    start_with_fixture(0);
    click_cell(0, Last, 0, true); // colour 3
    EXPECT_EQ(editor.current_colour, 3);
    EXPECT_EQ(history_usage().undo_steps, 0);
    save_state(saved);
    SavedState by_right = saved;
    start_with_fixture(0);
    click_swatch(3);
    poll_at(RestX, RestY);
    save_state(fresh);
    EXPECT_EQ(std::memcmp(by_right.pixels, fresh.pixels, sizeof fresh.pixels), 0)
        << "the screen differs from a click on swatch 3";

    // Held and moved, it keeps picking; elsewhere it does nothing.
    poll_at(GridPitch * 3 + 5, GridPitch * 3 + 5, false, true);
    poll_at(GridPitch * 15 + 5, GridPitch * 20 + 5, false, true);
    EXPECT_EQ(editor.current_colour, 1);
    poll_at(RestX, RestY);
    save_state(saved);
    struct Place {
        int x, y;
    } elsewhere[] = {{320, ThumbnailTop + 5}, {SwatchWidth * 9 + 20, 390}, {475, 231}, {48, 310}, {300, 150}};
    for (auto [x, y] : elsewhere) {
        poll_at(x, y, false, true);
        poll_at(RestX, RestY);
        EXPECT_EQ(editor.current_colour, 1) << x << ", " << y;
        EXPECT_EQ(editor.current_block, ShownBlock) << x << ", " << y;
        EXPECT_EQ(std::memcmp(saved.pixels, surface.pixels, sizeof saved.pixels), 0) << x << ", " << y;
    }
    EXPECT_EQ(history_usage().undo_steps, 0);
}

TEST(EditTools, AModifiedPressActsOnceAndItsDragPaintsNothing) {
    start_with_fixture(FillColour);
    poll_at(GridPitch * 3 + 5, GridPitch * 3 + 5, true, false, ModifierShift);
    // Dragged on to another cell of the region's colour and to an empty one,
    // still with Shift, then without it.
    poll_at(GridPitch * 10 + 5, GridPitch * 10 + 5, true, false, ModifierShift);
    poll_at(GridPitch * 20 + 5, GridPitch * 20 + 5, true, false, 0);
    poll_at(GridPitch * 20 + 5, GridPitch * 20 + 5, false);
    EXPECT_EQ(block_cell(ShownBlock, 10, 10), RegionColour) << "a second fill";
    EXPECT_EQ(block_cell(ShownBlock, 20, 20), 0) << "the drag painted";
    EXPECT_EQ(block_cell(ShownBlock, 3, 3), FillColour);
    EXPECT_EQ(history_usage().undo_steps, 1);

    // A plain press paints as before, and Shift pressed during its drag
    // changes nothing about it.
    poll_at(GridPitch * 20 + 5, GridPitch * 20 + 5, true);
    poll_at(GridPitch * 21 + 5, GridPitch * 20 + 5, true, false, ModifierShift);
    poll_at(GridPitch * 21 + 5, GridPitch * 20 + 5, false);
    EXPECT_EQ(block_cell(ShownBlock, 20, 20), FillColour);
    EXPECT_EQ(block_cell(ShownBlock, 21, 20), FillColour);

    // Off the grid a Shift press is an ordinary press: it picks the colour.
    poll_at(SwatchWidth * 6 + 20, 390, true, false, ModifierShift);
    poll_at(RestX, RestY);
    EXPECT_EQ(editor.current_colour, 6);
}

// The grid area as the preview must show it: the shown block 3 x 3 times at
// 3 pixels a cell, black around it.
::testing::AssertionResult preview_shows(const CellRule& rule) {
    for (int y = 0; y <= GridExtent; ++y)
        for (int x = 0; x <= GridExtent; ++x) {
            int copy = BlockSide * PreviewCellSize;
            int16_t expected = x < copy * PreviewCopies && y < copy * PreviewCopies
                                   ? rule(x % copy / PreviewCellSize, y % copy / PreviewCellSize)
                                   : 0;
            if (pixel(x, y) != expected)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(pixel(x, y)) << ", expected " << expected;
        }
    return ::testing::AssertionSuccess();
}

// Every pixel outside the EditGrid and the shown block's thumbnail as in `state`.
::testing::AssertionResult rest_of_screen_as(const SavedState& state) {
    PixelRect thumbnail = {ThumbnailLeft, int16_t(ThumbnailTop + BlockFramePitch * ShownBlock),
                           ThumbnailLeft + BlockSide - 1,
                           int16_t(ThumbnailTop + BlockFramePitch * ShownBlock + BlockSide - 1)};
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            if (EditGridArea.contains(x, y) || thumbnail.contains(x, y)) continue;
            if (state.pixels[y][x] != surface.pixels[y][x])
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") changed";
        }
    return ::testing::AssertionSuccess();
}

TEST(EditTools, TiledPreviewWhileTIsHeld) {
    start_with_fixture(FillColour);
    save_state(saved);
    script_command_key('t');
    poll_at(RestX, RestY);
    EXPECT_TRUE(preview_shows(fixture_cell));
    EXPECT_TRUE(rest_of_screen_as(saved));

    // The key's repeat changes nothing; an edit shows in the preview; the
    // buttons reach nothing on the grid.
    script_command_key('t');
    poll_at(RestX, RestY);
    script_command_key(key_code(ScanRight));
    poll_at(RestX, RestY);
    CellRule shifted = [](int c, int r) { return fixture_cell((c + Last) % BlockSide, r); };
    EXPECT_TRUE(preview_shows(shifted));
    for (uint8_t modifiers : {uint8_t(0), uint8_t(ModifierShift), uint8_t(ModifierCtrl)}) {
        poll_at(GridPitch * 20 + 5, GridPitch * 20 + 5, true, false, modifiers);
        poll_at(GridPitch * 20 + 5, GridPitch * 20 + 5, false);
    }
    poll_at(GridPitch * 3 + 5, GridPitch * 3 + 5, false, true);
    EXPECT_TRUE(preview_shows(shifted));
    EXPECT_TRUE(shown_block_is(shifted));
    EXPECT_EQ(editor.current_colour, FillColour);

    // Released with Shift held by then: the grid is back, as drawn afresh.
    script_command_key('t', ModifierShift, false);
    poll_at(RestX, RestY);
    EXPECT_EQ(history_usage().undo_steps, 1);
    EXPECT_TRUE(screen_as_drawn_afresh());

    // Shift+T: the preview stands, its release and the key's repeat
    // changing nothing (the standing preview's own tests: preview_tests.cpp).
    start_with_fixture(0);
    script_command_key('t', ModifierShift);
    script_command_key('t', ModifierShift);
    script_command_key('t', ModifierShift, false);
    poll_at(RestX, RestY);
    EXPECT_TRUE(preview_shows(fixture_cell));
}

TEST(EditTools, UndoWhileThePreviewStandsRedrawsThePreviewNotTheGrid) {
    start_with_fixture(FillColour);
    script_command_key('t');
    poll_at(RestX, RestY);
    press_key('h');
    CellRule flipped = [](int c, int r) { return fixture_cell(Last - c, r); };
    EXPECT_TRUE(preview_shows(flipped));

    script_command_key('z', ModifierCtrl);
    poll_at(RestX, RestY);
    EXPECT_TRUE(shown_block_is(fixture_cell));
    EXPECT_TRUE(preview_shows(fixture_cell));
    script_command_key('y', ModifierCtrl);
    poll_at(RestX, RestY);
    EXPECT_TRUE(preview_shows(flipped));

    script_command_key('t', 0, false);
    poll_at(RestX, RestY);
    EXPECT_TRUE(shown_block_is(flipped));
    EXPECT_TRUE(screen_as_drawn_afresh());
}

TEST(EditTools, HelpScreenAndBackExactly) {
    struct Back {
        const char* name;
        std::function<void()> queue; // the input that takes the help away, for the polls inside F1's
    } ways[] = {
        {"a letter", [] { script_command_key('q'); }},
        {"Escape", [] { script_command_key(key_code(ScanEscape)); }},
        {"F1 again, after its release",
         [] {
             script_command_key(key_code(ScanF1), 0, false);
             script_command_key(key_code(ScanF1));
         }},
        {"a click on a grid cell, which paints nothing",
         [] {
             script_pointer(GridPitch * 20 + 5, GridPitch * 20 + 5, true);
             script_pointer(GridPitch * 21 + 5, GridPitch * 20 + 5, true);
             script_pointer(GridPitch * 21 + 5, GridPitch * 20 + 5, false);
         }},
        {"a right click", [] { script_pointer(100, 100, false, true); }},
    };
    for (const Back& way : ways) {
        SCOPED_TRACE(way.name);
        start_with_fixture(FillColour);
        save_state(saved);
        script_command_key(key_code(ScanF1));
        script_pointer(RestX, RestY, false); // F1's poll
        script_pointer(RestX, RestY, false); // the help's own
        way.queue();
        script_pointer(RestX, RestY, false); // a poll after the help
        handle_event();
        while (script_pointers_left() > 0) handle_event();
        EXPECT_EQ(std::memcmp(saved.pixels, surface.pixels, sizeof saved.pixels), 0);
        EXPECT_TRUE(shown_block_is(fixture_cell));
        EXPECT_EQ(history_usage().undo_steps, 0);
        EXPECT_TRUE(screen_as_drawn_afresh());
    }
}

TEST(EditTools, HelpScreenShowsTheInputsUntilAKeyPress) {
    start_with_fixture(0);
    // F1, its key repeat and its release leave the help standing; the script
    // running out stops the help's wait with the help on the screen.
    script_command_key(key_code(ScanF1));
    script_command_key(key_code(ScanF1));
    script_command_key(key_code(ScanF1), 0, false);
    script_command_key('t', 0, false);
    script_pointer(RestX, RestY, false);
    script_pointer(RestX, RestY, false);
    EXPECT_THROW(handle_event(), ScriptExhausted);
    EXPECT_EQ(text_at(2, 3, 39), "Tamsel - what the mouse and the keys do");
    EXPECT_EQ(ink_at(2, 3), TitleColour);
    EXPECT_EQ(text_at(4, 3, 5), "Mouse");
    EXPECT_EQ(text_at(10, 5, 20), "Right on a grid cell");
    EXPECT_EQ(text_at(24, 5, 7), "T, held");
    EXPECT_EQ(ink_at(24, 30), Grey);
    EXPECT_EQ(text_at(28, 5, 14), "A file dropped");
    EXPECT_EQ(text_at(29, 30, 41), "completes it from the folder's .BLK files");
    EXPECT_EQ(text_at(30, 3, 34), "Press any key or click to go back.");
    EXPECT_TRUE(area_is(0, 0, ScreenWidth - 1, 15, 0)) << "the readout does not show over the help";
}

// The relative luminance of a display palette entry as the window shows it
// (its 6-bit levels as 8-bit sRGB values).
double luminance(int index) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; ++k) {
        double v = eight_bit_value(surface.levels[index][k]) / 255.0;
        double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        sum += weights[k] * linear;
    }
    return sum;
}

double contrast(int a, int b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(EditTools, EveryTextOfTheHelpScreenHasAContrastOfAtLeast4_5) {
    start_with_fixture(0);
    script_command_key(key_code(ScanF1));
    script_pointer(RestX, RestY, false);
    EXPECT_THROW(handle_event(), ScriptExhausted);
    ASSERT_EQ(text_at(2, 3, 39), "Tamsel - what the mouse and the keys do");
    // The pixels as drawn: the background is the colour of the most of them,
    // every other colour is text.
    long counts[PaletteSize] = {};
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) ++counts[surface.pixels[y][x]];
    int background = int(std::max_element(counts, counts + PaletteSize) - counts);
    int text_colours = 0;
    for (int colour = 0; colour < PaletteSize; ++colour) {
        if (colour == background || counts[colour] == 0) continue;
        ++text_colours;
        EXPECT_GE(contrast(colour, background), 4.5) << "colour " << colour << " against colour " << background;
    }
    EXPECT_GE(text_colours, 4) << "title, headings, inputs, descriptions, footer";
}

TEST(EditTools, CloseRequestDuringTheHelpAsksTheQuitQuestion) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        start_with_fixture(0);
        save_state(saved);
        script_command_key(key_code(ScanF1));
        script_pointer(RestX, RestY, false); // F1's poll
        script_pointer(RestX, RestY, false); // the help's first, with the request
        script_close_request_among_pointers();
        script_key(yes ? 'y' : 'n');
        int16_t result = handle_event();
        EXPECT_EQ(result, yes ? 0 : 1);
        if (yes) continue;
        script_pointer(RestX, RestY, false);
        handle_event();
        EXPECT_TRUE(screen_as_drawn_afresh());
    }
}

} // namespace
