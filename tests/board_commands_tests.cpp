// The board through the poll on a fixture: B and back, drags that put the
// current block on places and that empty them, the right button's pick, a
// thumbnail's pick, an edit key on a block that stands on several places,
// undo and redo of placements, the readout; each screen pixel for pixel
// against a board composed here from the blocks' cells over a fresh grid
// view of the same blocks and choices.
#include "tests/fixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "blocks/history.h"
#include "devices/input.h"
#include "devices/key_codes.h"
#include "screen/layout.h"
#include "screen/views.h"
#include "ui/event_poll.h"
#include "ui/undo_commands.h"

namespace {

// Drives the editor with scripted pointer and key input and checks the board, the history, the
// cells and the screen afterwards. The helpers queue input and then call handle_event(), which
// takes it from the script; most end with the pointer at rest, so that screens can be compared.
// start_with_fixture() comes first in every test, since the program's state is global.
// screen_shows_board() resets that program to compose its picture, so whatever else a test wants
// to know must be read before it.
constexpr int RestX = 500, RestY = 460; // a pointer place that reaches nothing
// The cases below write this block as a plain 2 in their places, so the two must change together.
constexpr int16_t FirstBlock = 2;       // the block picked at the start

// Every block different, with cells of colour 0 among the others, and none
// the same flipped left to right.
int16_t fixture_cell(int b, int c, int r) { return int16_t((b * 3 + c / 4 + (r / 3) * 5) % 16); }

// One poll with one pointer reading. A press or a release is just a change of `left` or `right`
// from one call to the next, so a click takes at least two calls. Keys queued beforehand are there
// for this poll too.
int16_t poll_at(int x, int y, bool left = false, bool right = false, uint8_t modifiers = 0) {
    script_pointer(int16_t(x), int16_t(y), left, right, modifiers);
    return handle_event();
}

// Queues the key going down and coming up before a single poll, with the pointer where it cannot
// act itself.
void press_key(int16_t code, uint8_t modifiers = 0) {
    script_command_key(code, modifiers, true);
    script_command_key(code, modifiers, false);
    poll_at(RestX, RestY);
}

// The middle of place (i, j) on the screen.
int place_x(int i) { return BlockSide * i + BlockSide / 2; }
// With 30-pixel places, place 4 has its middle at 30 × 4 + 15 = 135.
int place_y(int j) { return BlockSide * j + BlockSide / 2; }

// A left press on the first place, held over each place in turn, released
// on the last, then the pointer moved away.
void drag(std::initializer_list<std::pair<int, int>> places, uint8_t modifiers = 0) {
    // The button stays down between the places, which need not be neighbours: the program itself
    // has to fill in those between.
    for (auto [i, j] : places) poll_at(place_x(i), place_y(j), true, false, modifiers);
    // The list must hold at least one place. Releasing on the last one crosses no new place.
    auto [i, j] = *(places.end() - 1);
    poll_at(place_x(i), place_y(j), false, false, modifiers);
    poll_at(RestX, RestY);
}

void right_click(int i, int j) {
    poll_at(place_x(i), place_y(j), false, true);
    poll_at(place_x(i), place_y(j), false, false);
    poll_at(RestX, RestY);
}

// Presses 10 pixels below the top of thumbnail b's frame; the poll at rest is also the release.
void click_thumbnail(int b) {
    poll_at(320, ThumbnailTop + BlockFramePitch * b + 10, true);
    poll_at(RestX, RestY);
}

// The editor started with the fixture's blocks and FirstBlock picked, the
// history empty.
void start_with_fixture() {
    reset_program();
    init_screen();
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) block_cell(b, c, r) = fixture_cell(b, c, r);
    // The cells were written straight into the bank, which draws nothing, so the thumbnails are
    // drawn from them here, before one is picked.
    show_all_thumbnails();
    click_thumbnail(FirstBlock);
    // Comes last, so that the undo steps a test counts are its own.
    clear_history();
}

using Places = std::vector<std::pair<std::pair<int, int>, int>>; // ((i, j), block)

// Places are stored column by column, and a block as its number plus one, so that block 0 differs
// from an empty place: ((3, 1), 2) sets places[31] to 3. If a place is listed twice, the later
// block stands.
Board board_of(const Places& places) {
    Board expected = {};
    for (auto [place, b] : places) expected.places[BoardSide * place.first + place.second] = uint8_t(b + 1);
    return expected;
}

struct Screen {
    uint8_t pixels[ScreenHeight][ScreenWidth];
};
Screen shown, composed;

// What the screen must be with `expected` on the board: a fresh editor given
// the same blocks, current block and colour draws its grid view, and the board's
// square is then drawn over it here, place by place, from block_cell(). The
// program goes on from that fresh editor (the board is not shown there).
::testing::AssertionResult screen_shows_board(const Board& expected) {
    // The screen, the blocks and the two choices must be copied before reset_program(), which
    // starts the editor afresh.
    std::memcpy(shown.pixels, surface.pixels, sizeof shown.pixels);
    BlockBank bank = block_bank;
    int16_t block = editor.current_block, colour = editor.current_colour;
    reset_program();
    init_screen();
    // The blocks go back before anything is drawn from them, edits made by the test included.
    block_bank = bank;
    show_all_thumbnails();
    click_thumbnail(block);
    // Colour 0 gets no click, so this relies on a fresh editor starting with it.
    if (colour != 0) poll_at(SwatchWidth * colour + 20, 400, true);
    // Releases the button and puts the pointer where the helpers leave it. The caller's pointer
    // must be at rest too, or the readouts could differ.
    poll_at(RestX, RestY);
    std::memcpy(composed.pixels, surface.pixels, sizeof composed.pixels);
    for (int y = 0; y < BoardSide * BlockSide; ++y)
        for (int x = 0; x < BoardSide * BlockSide; ++x) {
            // Pixel (95, 35) is in place (3, 1), index 31, and shows column 5, row 5 of the block
            // there. Pixels outside the 300 × 300 square keep the grid view's colours.
            uint8_t place = expected.places[BoardSide * (x / BlockSide) + y / BlockSide];
            composed.pixels[y][x] = place == EmptyPlace ? 0
                                                        : uint8_t(block_cell(place - 1, x % BlockSide, y % BlockSide));
        }
    // Stops at the first difference, as one misplaced block would give hundreds.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (shown.pixels[y][x] != composed.pixels[y][x])
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(shown.pixels[y][x]) << ", composed "
                       << int(composed.pixels[y][x]);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult board_is(const Board& expected) {
    // Compares what block_at_place() answers, so a failure can name the place and both blocks.
    for (int i = 0; i < BoardSide; ++i)
        for (int j = 0; j < BoardSide; ++j)
            if (block_at_place(board, i, j) != block_at_place(expected, i, j))
                return ::testing::AssertionFailure()
                       << "place (" << i << ", " << j << ") holds " << block_at_place(board, i, j) << ", expected "
                       << block_at_place(expected, i, j);
    return ::testing::AssertionSuccess();
}

// Block b of the fixture flipped left to right.
int16_t flipped_cell(int b, int c, int r) { return fixture_cell(b, BlockSide - 1 - c, r); }

struct BoardCase {
    const char* name;
    std::function<void()> run; // after B, through the poll
    Places places;             // the board afterwards
    int16_t current_block;
    int undo_steps;
    // In the cases here this is true just where undo steps remain: undoing everything makes the
    // work count as saved again.
    bool unsaved;
    // The cells expected in the bank afterwards; a case names its own function only if an edit is
    // still in force at its end.
    std::function<int16_t(int b, int c, int r)> cells = fixture_cell;
};

const std::vector<BoardCase>& board_cases() {
    static const std::vector<BoardCase> cases = {
        {"nothing: the empty board", [] {}, {}, FirstBlock, 0, false},
        {"a drag puts the block on each place crossed, one step",
         [] {
             // (3, 1) lies between two listed places, and (4, 2) and (4, 3) between the next two,
             // so four listed places fill seven.
             drag({{1, 1}, {2, 1}, {4, 1}, {4, 4}});
         },
         {{{1, 1}, 2}, {{2, 1}, 2}, {{3, 1}, 2}, {{4, 1}, 2}, {{4, 2}, 2}, {{4, 3}, 2}, {{4, 4}, 2}},
         FirstBlock,
         1,
         true},
        {"a drag over a place twice and off the board and back",
         [] {
             poll_at(place_x(0), place_y(9), true);
             // The second poll on the same place must not add a step.
             poll_at(place_x(0), place_y(9), true);
             poll_at(320, 100, true); // over the BlockColumn: picks nothing, the press is the board's
             // Coming back starts afresh: no line is drawn from (0, 9), which would fill the
             // diagonal, nor from the point off the board, which would touch (9, 1).
             poll_at(place_x(9), place_y(0), true);
             poll_at(place_x(9), place_y(0), false);
             poll_at(RestX, RestY);
         },
         {{{0, 9}, 2}, {{9, 0}, 2}},
         FirstBlock,
         1,
         true},
        {"a diagonal drag, corner to corner",
         [] {
             // Both coordinates move together, so ten places are filled and none beside the
             // diagonal.
             drag({{0, 0}, {9, 9}});
         },
         {{{0, 0}, 2},
          {{1, 1}, 2},
          {{2, 2}, 2},
          {{3, 3}, 2},
          {{4, 4}, 2},
          {{5, 5}, 2},
          {{6, 6}, 2},
          {{7, 7}, 2},
          {{8, 8}, 2},
          {{9, 9}, 2}},
         FirstBlock,
         1,
         true},
        {"Shift and a drag empty each place crossed, one step",
         [] {
             drag({{1, 5}, {6, 5}});
             // The first drag filled columns 1 to 6; this empties 2 to 4 and leaves 1, 5 and 6.
             // Emptying is a step of its own, hence two.
             drag({{2, 5}, {4, 5}}, ModifierShift);
         },
         {{{1, 5}, 2}, {{5, 5}, 2}, {{6, 5}, 2}},
         FirstBlock,
         2,
         true},
        {"another block after a thumbnail's pick, the board kept",
         [] {
             drag({{0, 0}, {1, 0}});
             click_thumbnail(5);
             // Starts on a place that already holds block 2, which block 5 replaces. The
             // thumbnail's pick is no step, so two remain.
             drag({{1, 0}, {1, 1}});
         },
         {{{0, 0}, 2}, {{1, 0}, 5}, {{1, 1}, 5}},
         5,
         2,
         true},
        {"the right button picks the block of a place",
         [] {
             drag({{3, 3}});
             // Another block is made current first, or the right button's pick would change
             // nothing to be seen.
             click_thumbnail(6);
             right_click(3, 3);
         },
         {{{3, 3}, 2}},
         FirstBlock,
         1,
         true},
        {"the right button on an empty place picks nothing",
         [] {
             click_thumbnail(6);
             right_click(7, 7);
         },
         {},
         6,
         0,
         false},
        {"undo takes back the whole drag, the board still shown",
         [] {
             drag({{0, 0}, {1, 0}});
             // Four places in one step, so the single undo below must empty all four and leave the
             // first drag alone.
             drag({{5, 5}, {5, 8}});
             press_key('z', ModifierCtrl);
         },
         {{{0, 0}, 2}, {{1, 0}, 2}},
         FirstBlock,
         1,
         true},
        {"redo puts it back",
         [] {
             drag({{5, 5}, {5, 8}});
             press_key('z', ModifierCtrl);
             press_key('y', ModifierCtrl);
         },
         {{{5, 5}, 2}, {{5, 6}, 2}, {{5, 7}, 2}, {{5, 8}, 2}},
         FirstBlock,
         1,
         true},
        {"undo with the grid shown brings the board back",
         [] {
             drag({{2, 2}, {3, 2}});
             // Goes back to the grid. The undo then has to show the board again by itself, as the
             // screen is compared with a board.
             press_key('b');
             press_key('z', ModifierCtrl);
         },
         {},
         FirstBlock,
         0,
         false},
        {"H changes every place holding the block at once",
         [] {
             drag({{0, 0}, {2, 0}});
             click_thumbnail(4);
             drag({{5, 5}});
             click_thumbnail(FirstBlock);
             drag({{9, 9}});
             // The board holds block numbers, not cells, so the flip shows on all four places of
             // block 2 while block 4's stays. Three placements and the flip make four steps.
             press_key('h');
         },
         {{{0, 0}, 2}, {{1, 0}, 2}, {{2, 0}, 2}, {{5, 5}, 4}, {{9, 9}, 2}},
         FirstBlock,
         4,
         true,
         [](int b, int c, int r) { return b == FirstBlock ? flipped_cell(b, c, r) : fixture_cell(b, c, r); }},
        {"undo of the edit changes them back",
         [] {
             drag({{0, 0}, {2, 0}});
             press_key('h');
             press_key('z', ModifierCtrl);
         },
         {{{0, 0}, 2}, {{1, 0}, 2}, {{2, 0}, 2}},
         FirstBlock,
         1,
         true},
        {"undo of an edit of another block: that block current again, its places back",
         [] {
             drag({{0, 0}, {1, 0}});
             press_key('h');
             // Moves the current block away from 2, so that undoing the flip has to bring it back.
             click_thumbnail(5);
             drag({{7, 7}});
             press_key('z', ModifierCtrl); // the placement of block 5
             press_key('z', ModifierCtrl); // the flip of block 2
         },
         {{{0, 0}, 2}, {{1, 0}, 2}},
         FirstBlock,
         1,
         true},
        {"T held during a drag: no place crossed under the preview",
         [] {
             poll_at(place_x(0), place_y(0), true);
             // Only queues the key; it takes effect in the next poll, the one at (3, 0).
             script_command_key('t');
             poll_at(place_x(3), place_y(0), true);
             script_command_key('t', 0, false);
             // T is up again and the pointer still on (3, 0), where placing resumes. Places 1 and
             // 2, passed under the preview, stay empty, and it all remains one press and so one
             // step.
             poll_at(place_x(3), place_y(0), true);
             poll_at(place_x(5), place_y(0), true);
             poll_at(place_x(5), place_y(0), false);
             poll_at(RestX, RestY);
         },
         {{{0, 0}, 2}, {{3, 0}, 2}, {{4, 0}, 2}, {{5, 0}, 2}},
         FirstBlock,
         1,
         true},
        {"a press from off the board places nothing",
         [] {
             // The press begins on the swatch of colour 3, so it belongs there even once the
             // pointer is over the board. It also changes the current colour, which
             // screen_shows_board() then has to pick again.
             poll_at(SwatchWidth * 3 + 20, 400, true);
             poll_at(place_x(4), place_y(4), true);
             poll_at(place_x(5), place_y(4), false);
             poll_at(RestX, RestY);
         },
         {},
         FirstBlock,
         0,
         false},
        {"Ctrl and a press on the board do nothing",
         [] {
             drag({{4, 4}, {5, 4}}, ModifierCtrl);
         },
         {},
         FirstBlock,
         0,
         false},
    };
    return cases;
}

} // namespace

TEST(Board, InputsThroughThePollAgainstAComposedBoard) {
    for (const BoardCase& c : board_cases()) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh editor, as the one before it ended in the editor
        // screen_shows_board() set up.
        start_with_fixture();
        press_key('b');
        c.run();
        Board expected = board_of(c.places);
        EXPECT_TRUE(board_is(expected));
        EXPECT_EQ(editor.current_block, c.current_block);
        EXPECT_EQ(history_usage().undo_steps, c.undo_steps);
        EXPECT_EQ(work_unsaved(), c.unsaved);
        // Cells are stored column by column too: cell 35 is column 1, row 5. All blocks are
        // checked, so an edit that reached the wrong one is found.
        for (int b = 0; b < BlocksInBank; ++b)
            for (int k = 0; k < CellsPerBlock; ++k)
                ASSERT_EQ(block_bank.blocks[b].cells[k], c.cells(b, k / BlockSide, k % BlockSide))
                    << "block " << b << " cell " << k;
        // Must stay last, because it resets the program whose board, history and cells are read
        // above.
        EXPECT_TRUE(screen_shows_board(expected));
    }
}

TEST(Board, BAndBackGiveTheGridExactly) {
    start_with_fixture();
    // Gives the first picture the same pointer place as the later ones, which press_key() takes at
    // rest.
    poll_at(RestX, RestY);
    Screen before;
    std::memcpy(before.pixels, surface.pixels, sizeof before.pixels);
    press_key('b');
    // If B did nothing at all, the comparison at the end would pass; this rules that out.
    EXPECT_NE(std::memcmp(before.pixels, surface.pixels, sizeof before.pixels), 0) << "B showed no board";
    // Grid lines stay at x = 300 and y = 300 under the board.
    EXPECT_TRUE(area_is(GridExtent, 0, GridExtent, GridExtent, GridLineColour));
    EXPECT_TRUE(area_is(0, GridExtent, GridExtent, GridExtent, GridLineColour));
    press_key('b');
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            ASSERT_EQ(surface.pixels[y][x], before.pixels[y][x]) << "pixel (" << x << ", " << y << ")";
    // Changing the view is not something to undo.
    EXPECT_EQ(history_usage().undo_steps, 0);
}

TEST(Board, ThePreviewAndTheHelpGiveTheBoardBack) {
    struct Over {
        const char* name;
        // Each of these must end with the board shown and the pointer at rest, for the screen to
        // equal the one taken before.
        std::function<void()> run;
    } overs[] = {
        {"T held and released",
         [] {
             script_command_key('t');
             poll_at(RestX, RestY);
             // The board leaves this grid line in its own colour, so black here tells that the
             // preview is really up.
             EXPECT_TRUE(area_is(0, GridExtent, GridExtent, GridExtent, Black)) << "no preview over the board";
             script_command_key('t', 0, false);
             poll_at(RestX, RestY);
         }},
        {"F1 and a key",
         [] {
             script_command_key(int16_t(CommandKeyExtended + ScanF1));
             // The help reads input inside the same handle_event() call, so its pointer readings
             // and the key that closes it are all queued beforehand; poll_at() would supply just
             // one.
             script_pointer(RestX, RestY, false); // F1's poll
             script_pointer(RestX, RestY, false); // the help's own
             script_command_key('q');
             script_pointer(RestX, RestY, false);
             handle_event();
             while (script_pointers_left() > 0) handle_event();
         }},
        {"B while T is held changes nothing",
         [] {
             script_command_key('t');
             poll_at(RestX, RestY);
             press_key('b');
             script_command_key('t', 0, false);
             poll_at(RestX, RestY);
         }},
    };
    for (const Over& over : overs) {
        SCOPED_TRACE(over.name);
        start_with_fixture();
        press_key('b');
        drag({{0, 0}, {3, 3}});
        Screen before;
        std::memcpy(before.pixels, surface.pixels, sizeof before.pixels);
        over.run();
        // Comes before screen_shows_board(), which draws over the surface.
        EXPECT_EQ(std::memcmp(before.pixels, surface.pixels, sizeof before.pixels), 0);
        // Equal pictures alone would not show that the board was right to begin with.
        EXPECT_TRUE(screen_shows_board(board_of({{{0, 0}, 2}, {{1, 1}, 2}, {{2, 2}, 2}, {{3, 3}, 2}})));
    }
}

TEST(Board, TheReadoutNamesThePlaceUnderThePointer) {
    start_with_fixture();
    // In the grid a cell is 10 pixels wide: 95 / 10 = 9 and 35 / 10 = 3, counted from 1 as column
    // 10, row 4.
    poll_at(95, 35);
    EXPECT_EQ(text_at(1, 56, 13), "Row: 4/Col:10") << "the grid's cells before B";
    press_key('b');
    struct Case {
        int x, y;
        const char* readout;
    } cases[] = {
        {0, 0, "Row: 1/Col: 1"}, {95, 35, "Row: 2/Col: 4"}, {299, 299, "Row:10/Col:10"}, {300, 120, "             "}};
    // The same pointer place now counts in 30-pixel places: 95 / 30 = 3 and 35 / 30 = 1, so column
    // 4, row 2. At x = 300 the board has ended, and 13 spaces wipe the old text.
    for (const Case& c : cases) {
        poll_at(c.x, c.y);
        EXPECT_EQ(text_at(1, 56, 13), c.readout) << c.x << ", " << c.y;
    }
}

TEST(Board, TheHelpListsTheBoardsInputsWhileItStands) {
    start_with_fixture();
    press_key('b');
    script_command_key(int16_t(CommandKeyExtended + ScanF1));
    script_pointer(RestX, RestY, false);
    script_pointer(RestX, RestY, false);
    // No key is queued to close the help, so it runs out of script and the exception leaves its
    // page on the screen for the checks below.
    EXPECT_THROW(handle_event(), ScriptExhausted);
    // The last argument is the length of the text read, so it must change along with the expected
    // words.
    EXPECT_EQ(text_at(5, 5, 17), "Left on the board");
    EXPECT_EQ(text_at(10, 5, 16), "Right on a place");
    EXPECT_EQ(text_at(11, 5, 25), "Shift + left on the board");
    EXPECT_EQ(text_at(23, 5, 1), "B");
    EXPECT_EQ(text_at(24, 5, 7), "T, held");
}
