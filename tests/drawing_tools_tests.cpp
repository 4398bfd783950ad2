// The drawing tools through the poll: lines (L held) and rectangles (U,
// Shift+U held) dragged on the grid and in the standing preview, each with
// its cells, what shows while dragging and its undo step; Escape during the
// drag; painting, picking, filling and replacing in each copy of the
// standing preview (Shift+T) at both scales (Z), with the grid coming back
// exactly; the half shifts of Shift and an arrow key.
#include "tests/fixture.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blocks/history.h"
#include "blocks/shapes.h"
#include "devices/input.h"
#include "devices/key_codes.h"
#include "screen/layout.h"
#include "screen/views.h"
#include "ui/event_poll.h"

namespace {

constexpr int Last = BlockSide - 1;
constexpr int16_t ShownBlock = 3;  // not block 0: the tools must use the shown block
constexpr int16_t DrawColour = 12; // the current colour of the cases
constexpr int16_t PatternColour = 6;
constexpr int RestX = 500, RestY = 460; // reaches nothing

using Cells = std::set<std::pair<int, int>>;

// The block the cases start from: colour 0 with a diagonal stripe of
// PatternColour every seventh cell, so that a shape covers cells of both.
int16_t pattern_cell(int c, int r) { return (c + r) % 7 == 0 ? PatternColour : 0; }

int16_t poll_at(int x, int y, bool left = false, bool right = false, uint8_t modifiers = 0) {
    script_pointer(int16_t(x), int16_t(y), left, right, modifiers);
    return handle_event();
}

int cell_x(int c) { return GridPitch * c + 5; }

void key(int16_t code, uint8_t modifiers = 0, bool pressed = true) {
    script_command_key(code, modifiers, pressed);
    poll_at(RestX, RestY);
}

// A key during a drag: the poll that takes it sees the button still held
// at (x, y).
void key_while_held(int x, int y, int16_t code, uint8_t modifiers = 0, bool pressed = true) {
    script_command_key(code, modifiers, pressed);
    poll_at(x, y, true, false, modifiers);
}

void press_and_release(int16_t code, uint8_t modifiers = 0) {
    script_command_key(code, modifiers, true);
    script_command_key(code, modifiers, false);
    poll_at(RestX, RestY);
}

int16_t extended(int16_t scan) { return int16_t(CommandKeyExtended + scan); }

void start_editor() {
    reset_program();
    init_screen();
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) block_cell(ShownBlock, c, r) = pattern_cell(c, r);
    block_cell(0, 0, 0) = 9; // another block, which must stay as it is
    show_all_thumbnails();
    poll_at(320, ThumbnailTop + BlockFramePitch * ShownBlock + 10, true);
    poll_at(RestX, RestY);
    poll_at(SwatchWidth * DrawColour + 20, 390, true);
    poll_at(RestX, RestY);
    clear_history();
}

// The first cell of the shown block that is not `expected`'s.
::testing::AssertionResult block_is(const std::function<int16_t(int, int)>& expected) {
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r)
            if (block_cell(ShownBlock, c, r) != expected(c, r))
                return ::testing::AssertionFailure() << "cell (" << c << ", " << r << ") is "
                                                     << block_cell(ShownBlock, c, r) << ", expected " << expected(c, r);
    return ::testing::AssertionSuccess();
}

// The pattern with `cells` in DrawColour.
std::function<int16_t(int, int)> pattern_with(const Cells& cells) {
    return [cells](int c, int r) { return cells.count({c, r}) ? DrawColour : pattern_cell(c, r); };
}

// Every grid cell and thumbnail pixel of the shown block as the store has it.
::testing::AssertionResult grid_shows_block() {
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            PixelRect cell = grid_cell(c, r);
            int16_t colour = block_cell(ShownBlock, c, r);
            if (!area_is(cell.x1, cell.y1, cell.x2, cell.y2, uint8_t(colour)))
                return ::testing::AssertionFailure() << "grid cell (" << c << ", " << r << ") is not " << colour;
            if (pixel(ThumbnailLeft + c, ThumbnailTop + BlockFramePitch * ShownBlock + r) != colour)
                return ::testing::AssertionFailure() << "thumbnail pixel (" << c << ", " << r << ") is not " << colour;
        }
    return ::testing::AssertionSuccess();
}

uint8_t screen_before[ScreenHeight][ScreenWidth];

void keep_screen() { std::memcpy(screen_before, surface.pixels, sizeof screen_before); }

// The whole screen as keep_screen found it; the first pixel that differs named.
::testing::AssertionResult screen_as_kept() {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (surface.pixels[y][x] != screen_before[y][x])
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(surface.pixels[y][x]) << ", was "
                       << int(screen_before[y][x]);
    return ::testing::AssertionSuccess();
}

Cells line_of(CellAt from, CellAt to) {
    Cells cells;
    for (int step = 0; step < line_length(from, to); ++step) {
        CellAt at = line_cell(from, to, step);
        cells.insert({at.column, at.row});
    }
    return cells;
}

Cells box(int c1, int r1, int c2, int r2, bool filled) {
    Cells cells;
    for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c)
        for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
            if (filled || c == c1 || c == c2 || r == r1 || r == r2) cells.insert({c, r});
    return cells;
}

// A drag of a shape: its key held (with these modifiers) around a left press
// at `from`, moves over `path` (screen positions) and the release at the
// last of them.
struct ShapeCase {
    const char* name;
    int16_t key;
    uint8_t key_modifiers, press_modifiers;
    CellAt from;
    std::vector<std::pair<int, int>> path; // screen positions after the press; the release at the last
    Cells cells;                           // what the shape colours
};

std::pair<int, int> at_cell(int c, int r) { return {cell_x(c), cell_x(r)}; }

std::vector<ShapeCase> shape_cases() {
    auto line = [](const char* name, CellAt from, CellAt to) {
        return ShapeCase{name, 'l', 0, 0, from, {at_cell(to.column, to.row)}, line_of(from, to)};
    };
    return {
        line("east, a little south", {10, 10}, {15, 12}),
        line("south, a little east", {10, 10}, {12, 15}),
        line("south, a little west", {10, 10}, {8, 15}),
        line("west, a little south", {10, 10}, {5, 12}),
        line("west, a little north", {10, 10}, {5, 8}),
        line("north, a little west", {10, 10}, {8, 5}),
        line("north, a little east", {10, 10}, {12, 5}),
        line("east, a little north", {10, 10}, {15, 8}),
        line("a tie", {4, 4}, {8, 6}),
        line("the tie reversed", {8, 6}, {4, 4}),
        line("corner to corner", {0, 0}, {Last, Last}),
        {"length 1: press and release on one cell", 'l', 0, 0, {7, 3}, {at_cell(7, 3)}, {{7, 3}}},
        {"the line follows the pointer: only its last cell counts",
         'l',
         0,
         0,
         {2, 20},
         {at_cell(20, 25), at_cell(3, 3), at_cell(9, 24)},
         line_of({2, 20}, {9, 24})},
        {"released off the grid: up to the last cell inside",
         'l',
         0,
         0,
         {20, 5},
         {at_cell(29, 8), {GridExtent + 40, 95}},
         line_of({20, 5}, {29, 8})},
        {"L with Shift held is a line as well",
         'l',
         ModifierShift,
         ModifierShift,
         {1, 1},
         {at_cell(6, 1)},
         line_of({1, 1}, {6, 1})},
        {"outline", 'u', 0, 0, {3, 4}, {at_cell(12, 9)}, box(3, 4, 12, 9, false)},
        {"outline dragged up and left", 'u', 0, 0, {12, 9}, {at_cell(3, 4)}, box(3, 4, 12, 9, false)},
        {"filled: Shift+U", 'u', ModifierShift, ModifierShift, {20, 20}, {at_cell(25, 28)}, box(20, 20, 25, 28, true)},
        {"filled: U, then Shift held at the press",
         'u',
         0,
         ModifierShift,
         {5, 25},
         {at_cell(1, 22)},
         box(1, 22, 5, 25, true)},
        {"one row", 'u', 0, 0, {4, 7}, {at_cell(14, 7)}, box(4, 7, 14, 7, true)},
        {"one column", 'u', 0, 0, {4, 7}, {at_cell(4, 0)}, box(4, 0, 4, 7, true)},
        {"the press cell alone", 'u', 0, 0, {17, 17}, {at_cell(17, 17)}, {{17, 17}}},
        {"the press cell alone, filled", 'u', ModifierShift, ModifierShift, {17, 17}, {at_cell(17, 17)}, {{17, 17}}},
        {"released off the grid: the rectangle to the last cell inside",
         'u',
         0,
         0,
         {25, 25},
         {at_cell(Last, 27), {GridExtent + 5, 600 / 2 + 100}},
         box(25, 25, Last, 27, false)},
    };
}

TEST(DrawingTools, ShapesByDragWithTheirCellsAndOneUndoStep) {
    for (const ShapeCase& c : shape_cases()) {
        start_editor();
        keep_screen();
        key(c.key, c.key_modifiers);
        poll_at(cell_x(c.from.column), cell_x(c.from.row), true, false, c.press_modifiers);
        for (size_t i = 0; i + 1 < c.path.size(); ++i)
            poll_at(c.path[i].first, c.path[i].second, true, false, c.press_modifiers);
        poll_at(c.path.back().first, c.path.back().second, true, false, c.press_modifiers);
        // Shown while dragging, before the release.
        EXPECT_TRUE(block_is(pattern_with(c.cells))) << c.name << ", while dragging";
        EXPECT_TRUE(grid_shows_block()) << c.name << ", while dragging";
        poll_at(c.path.back().first, c.path.back().second, false);
        key(c.key, 0, false);
        poll_at(RestX, RestY);
        EXPECT_TRUE(block_is(pattern_with(c.cells))) << c.name;
        EXPECT_TRUE(grid_shows_block()) << c.name;
        EXPECT_EQ(block_cell(0, 0, 0), 9) << c.name << ": another block";
        EXPECT_EQ(history_usage().undo_steps, 1) << c.name;

        press_and_release('z', ModifierCtrl);
        EXPECT_TRUE(block_is(pattern_cell)) << c.name << ", undone";
        EXPECT_TRUE(screen_as_kept()) << c.name << ", undone";
        press_and_release('y', ModifierCtrl);
        EXPECT_TRUE(block_is(pattern_with(c.cells))) << c.name << ", redone";
        EXPECT_TRUE(grid_shows_block()) << c.name << ", redone";
    }
}

TEST(DrawingTools, TheShapeFollowsThePointerAndGivesBackTheCellsItLeaves) {
    start_editor();
    key('l');
    poll_at(cell_x(2), cell_x(2), true);
    poll_at(cell_x(20), cell_x(2), true);
    EXPECT_TRUE(block_is(pattern_with(line_of({2, 2}, {20, 2}))));
    poll_at(cell_x(2), cell_x(20), true);
    EXPECT_TRUE(block_is(pattern_with(line_of({2, 2}, {2, 20})))) << "the first line's cells are as before";
    EXPECT_TRUE(grid_shows_block());
    // Letting go of L during the drag changes nothing: the press chose the tool.
    key_while_held(cell_x(2), cell_x(20), 'l', 0, false);
    poll_at(cell_x(9), cell_x(20), true);
    EXPECT_TRUE(block_is(pattern_with(line_of({2, 2}, {9, 20}))));
    poll_at(cell_x(9), cell_x(20), false);
    EXPECT_EQ(history_usage().undo_steps, 1);
    // With L up, a press paints again.
    poll_at(cell_x(25), cell_x(25), true);
    poll_at(cell_x(25), cell_x(25), false);
    EXPECT_EQ(block_cell(ShownBlock, 25, 25), DrawColour);
    EXPECT_EQ(history_usage().undo_steps, 2);
}

TEST(DrawingTools, EscapeDropsTheShapeAndTheRestOfThePressDrawsNothing) {
    for (int16_t shape_key : {int16_t('l'), int16_t('u')})
        for (uint8_t modifiers : {uint8_t(0), uint8_t(ModifierShift)}) {
            start_editor();
            keep_screen();
            key(shape_key, modifiers);
            poll_at(cell_x(3), cell_x(3), true, false, modifiers);
            poll_at(cell_x(18), cell_x(11), true, false, modifiers);
            key_while_held(cell_x(18), cell_x(11), extended(ScanEscape), modifiers);
            EXPECT_TRUE(block_is(pattern_cell)) << char(shape_key) << " " << int(modifiers);
            poll_at(cell_x(22), cell_x(14), true, false, modifiers);
            poll_at(cell_x(22), cell_x(14), false, false, modifiers);
            key(shape_key, 0, false);
            poll_at(RestX, RestY);
            EXPECT_TRUE(block_is(pattern_cell)) << char(shape_key) << " " << int(modifiers);
            EXPECT_TRUE(screen_as_kept()) << char(shape_key) << " " << int(modifiers);
            EXPECT_EQ(history_usage().undo_steps, 0) << "a dropped shape is no step";
        }
    // Escape with no drag changes nothing either.
    start_editor();
    keep_screen();
    press_and_release(extended(ScanEscape));
    EXPECT_TRUE(screen_as_kept());
}

TEST(DrawingTools, AShapeThatChangesNoCellIsNoStep) {
    start_editor();
    poll_at(SwatchWidth * PatternColour + 20, 390, true);
    poll_at(RestX, RestY);
    // Along the stripe of PatternColour: every cell already has the colour.
    key('l');
    poll_at(cell_x(0), cell_x(7), true);
    poll_at(cell_x(7), cell_x(0), true);
    poll_at(cell_x(7), cell_x(0), false);
    key('l', 0, false);
    EXPECT_EQ(history_usage().undo_steps, 0);
}

TEST(DrawingTools, AnEditKeyDuringTheDragKeepsTheShapeAsDrawnAndTheEdit) {
    start_editor();
    key('l');
    poll_at(cell_x(0), cell_x(1), true);
    poll_at(cell_x(5), cell_x(1), true);
    key_while_held(cell_x(5), cell_x(1), 'h'); // flipped, the line with it
    key_while_held(cell_x(5), cell_x(1), 'h', 0, false);
    poll_at(cell_x(5), cell_x(9), true);
    poll_at(cell_x(5), cell_x(9), false);
    key('l', 0, false);
    Cells flipped;
    for (auto [c, r] : line_of({0, 1}, {5, 1})) flipped.insert({Last - c, r});
    EXPECT_TRUE(block_is([&](int c, int r) { return flipped.count({c, r}) ? DrawColour : pattern_cell(Last - c, r); }));
    EXPECT_TRUE(grid_shows_block());
}

TEST(DrawingTools, ShapesAreNoToolOfTheBoard) {
    start_editor();
    key('b');
    key('l');
    poll_at(15, 15, true); // place (0, 0)
    poll_at(75, 15, true);
    poll_at(75, 15, false);
    key('l', 0, false);
    EXPECT_TRUE(block_is(pattern_cell));
}

// ---- the standing preview ----------------------------------------------

// The grid area as the preview must show the shown block at `scale`.
::testing::AssertionResult preview_shows(const PreviewScale& scale) {
    int copy = BlockSide * scale.cell_size;
    for (int y = 0; y <= GridExtent; ++y)
        for (int x = 0; x <= GridExtent; ++x) {
            bool inside = x < copy * scale.copies && y < copy * scale.copies;
            int16_t expected = inside ? block_cell(ShownBlock, x % copy / scale.cell_size, y % copy / scale.cell_size)
                                      : 0;
            if (pixel(x, y) != expected)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(pixel(x, y)) << ", expected " << expected;
        }
    return ::testing::AssertionSuccess();
}

// The middle of cell (c, r) in copy (i, j) of the preview at `scale`.
std::pair<int, int> in_copy(const PreviewScale& scale, int i, int j, int c, int r) {
    int copy = BlockSide * scale.cell_size;
    return {copy * i + scale.cell_size * c + scale.cell_size / 2, copy * j + scale.cell_size * r + scale.cell_size / 2};
}

struct PreviewAction {
    const char* name;
    bool right;
    uint8_t modifiers;
    int c, r;                                  // the cell pressed, in the copy
    std::function<int16_t(int, int)> expected; // the shown block afterwards
    int16_t colour_after;                      // current_colour afterwards
};

std::vector<PreviewAction> preview_actions() {
    return {
        {"left paints", false, 0, 4, 5, [](int c, int r) { return c == 4 && r == 5 ? DrawColour : pattern_cell(c, r); },
         DrawColour},
        {"Shift fills", false, ModifierShift, 1, 0,
         // Colour 0 reached through sides from (1, 0): bounded by the stripe.
         [](int c, int r) { return c + r < 7 && pattern_cell(c, r) == 0 ? DrawColour : pattern_cell(c, r); },
         DrawColour},
        {"Ctrl replaces", false, ModifierCtrl, 7, 0,
         [](int c, int r) { return pattern_cell(c, r) == PatternColour ? DrawColour : pattern_cell(c, r); },
         DrawColour},
        {"right picks", true, 0, 0, 7, pattern_cell, PatternColour},
    };
}

void stand_preview() { press_and_release('t', ModifierShift); }

TEST(DrawingTools, PaintPickFillAndReplaceInEachCopyOfTheStandingPreviewAtBothScales) {
    for (int scale_index = 0; scale_index < PreviewScaleCount; ++scale_index) {
        const PreviewScale& scale = PreviewScales[scale_index];
        for (int i = 0; i < scale.copies; ++i)
            for (int j = 0; j < scale.copies; ++j)
                for (const PreviewAction& action : preview_actions()) {
                    std::string name = std::string(action.name) + " in copy (" + std::to_string(i) + ", " +
                                       std::to_string(j) + ") at scale " + std::to_string(scale_index);
                    start_editor();
                    keep_screen();
                    stand_preview();
                    if (scale_index == 1) press_and_release('z');
                    ASSERT_TRUE(preview_shows(scale)) << name;
                    auto [x, y] = in_copy(scale, i, j, action.c, action.r);
                    poll_at(x, y, !action.right, action.right, action.modifiers);
                    poll_at(x, y, false, false, action.modifiers);
                    poll_at(RestX, RestY);
                    EXPECT_TRUE(block_is(action.expected)) << name;
                    EXPECT_TRUE(preview_shows(scale)) << name << ": every copy shows it";
                    EXPECT_EQ(editor.current_colour, action.colour_after) << name;
                    EXPECT_EQ(history_usage().undo_steps, action.right ? 0 : 1) << name;
                    if (action.right) continue;
                    // Undo shows in the preview; Shift+T again: the grid back exactly.
                    press_and_release('z', ModifierCtrl);
                    EXPECT_TRUE(block_is(pattern_cell)) << name << ", undone";
                    EXPECT_TRUE(preview_shows(scale)) << name << ", undone";
                    stand_preview();
                    EXPECT_TRUE(screen_as_kept()) << name << ": the grid back";
                }
    }
}

TEST(DrawingTools, TheStandingPreviewComesAndGoesAndKeepsItsScale) {
    start_editor();
    keep_screen();
    // Z while no preview stands does nothing.
    press_and_release('z');
    EXPECT_TRUE(screen_as_kept());
    // Shift+T held (its repeat), released: it stands; T takes it away.
    script_command_key('t', ModifierShift);
    script_command_key('t', ModifierShift);
    poll_at(RestX, RestY);
    key('t', ModifierShift, false);
    EXPECT_TRUE(preview_shows(PreviewScales[0]));
    press_and_release('t');
    EXPECT_TRUE(screen_as_kept()) << "T ends the standing preview";
    // Z twice comes back to the first scale; the scale chosen stays for the next.
    stand_preview();
    press_and_release('z');
    EXPECT_TRUE(preview_shows(PreviewScales[1]));
    press_and_release('z');
    EXPECT_TRUE(preview_shows(PreviewScales[0]));
    press_and_release('z');
    stand_preview();
    EXPECT_TRUE(screen_as_kept());
    stand_preview();
    EXPECT_TRUE(preview_shows(PreviewScales[1]));
    // Off the copies (the black beside the 3 x 3 copies) nothing paints.
    press_and_release('z');
    poll_at(GridExtent - 10, 20, true);
    poll_at(GridExtent - 10, 20, false);
    EXPECT_TRUE(block_is(pattern_cell));
    EXPECT_EQ(history_usage().undo_steps, 0);
    // A drag paints in each copy it crosses, one step.
    auto [x1, y1] = in_copy(PreviewScales[0], 0, 0, 29, 3);
    auto [x2, y2] = in_copy(PreviewScales[0], 1, 0, 0, 3);
    poll_at(x1, y1, true);
    poll_at(x2, y2, true);
    poll_at(x2, y2, false);
    EXPECT_TRUE(block_is([](int c, int r) { return (c == 29 || c == 0) && r == 3 ? DrawColour : pattern_cell(c, r); }));
    EXPECT_EQ(history_usage().undo_steps, 1);
    // Another block picked while it stands: the preview shows that one.
    poll_at(320, ThumbnailTop + 10, true);
    poll_at(RestX, RestY);
    EXPECT_EQ(editor.current_block, 0);
    EXPECT_EQ(pixel(0, 0), 9);
    EXPECT_EQ(pixel(BlockSide * PreviewCellSize, 0), 9);
}

TEST(DrawingTools, ALineInTheStandingPreviewAcrossCopies) {
    start_editor();
    stand_preview();
    press_and_release('z'); // 2 x 2 at 5 pixels a cell
    const PreviewScale& scale = PreviewScales[1];
    key('l');
    auto [x1, y1] = in_copy(scale, 0, 0, 20, 4);
    auto [x2, y2] = in_copy(scale, 1, 1, 2, 9); // cell (2, 9) of the copy below right
    poll_at(x1, y1, true);
    poll_at(x2, y2, true);
    poll_at(x2, y2, false);
    key('l', 0, false);
    EXPECT_TRUE(block_is(pattern_with(line_of({20, 4}, {2, 9}))));
    EXPECT_TRUE(preview_shows(scale));
    EXPECT_EQ(history_usage().undo_steps, 1);
}

TEST(DrawingTools, TheHeldPreviewIsOnlyLookedAt) {
    start_editor();
    script_command_key('t');
    poll_at(RestX, RestY);
    auto [x, y] = in_copy(PreviewScales[0], 1, 1, 5, 5);
    poll_at(x, y, true);
    poll_at(x, y, false);
    poll_at(x, y, false, true);
    poll_at(RestX, RestY);
    EXPECT_TRUE(block_is(pattern_cell));
    EXPECT_EQ(editor.current_colour, DrawColour);
    // Z changes nothing while T is held.
    press_and_release('z');
    EXPECT_TRUE(preview_shows(PreviewScales[0]));
}

TEST(DrawingTools, TwoHalfShiftsTheSameWayGiveTheBlockBack) {
    struct Case {
        int16_t scan;
        int dc, dr; // where cell (c, r) goes
    } cases[] = {{ScanLeft, -15, 0}, {ScanRight, 15, 0}, {ScanUp, 0, -15}, {ScanDown, 0, 15}};
    for (const Case& c : cases) {
        start_editor();
        keep_screen();
        press_and_release(extended(c.scan), ModifierShift);
        EXPECT_TRUE(block_is([&](int col, int row) {
            return pattern_cell((col - c.dc + 2 * BlockSide) % BlockSide, (row - c.dr + 2 * BlockSide) % BlockSide);
        })) << c.scan;
        EXPECT_TRUE(grid_shows_block()) << c.scan;
        press_and_release(extended(c.scan), ModifierShift);
        EXPECT_TRUE(block_is(pattern_cell)) << c.scan;
        EXPECT_TRUE(screen_as_kept()) << c.scan;
        EXPECT_EQ(history_usage().undo_steps, 2) << c.scan << ": each shift a step";
    }
}

} // namespace
