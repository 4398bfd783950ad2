// The shapes of the drawing tools as pure functions: lines in every octant
// and both directions, with the tie rule that makes them symmetric, and
// rectangles clipped to the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blocks/edits.h"
#include "blocks/shapes.h"

namespace {

// Collects a line by asking line_cell for each step from 0 up to, but not including, line_length.
// The length therefore has to count cells and not moves: a line from (7,7) to (7,7) has length 1
// and gives its one cell at step 0. Nothing is clipped here, so cells off the block are listed
// too.
std::vector<CellAt> cells_of_line(CellAt from, CellAt to) {
    std::vector<CellAt> cells;
    for (int step = 0; step < line_length(from, to); ++step) cells.push_back(line_cell(from, to, step));
    return cells;
}

// Writes the cells in order as one string, such as "(7,7)(8,7)". Comparing two of these checks
// order, number and position at once, and a failure prints both lines whole.
std::string text(const std::vector<CellAt>& cells) {
    std::string out;
    for (const CellAt& cell : cells) out += "(" + std::to_string(cell.column) + "," + std::to_string(cell.row) + ")";
    return out;
}

// The cases take the eight octants one by one, then the lines where a cell falls exactly halfway
// between two rows or two columns. The empty list of "across the block" is no expected result; the
// loop below fills it in.
TEST(Shapes, LinesPassTheCellsOfTheIntegerLineInOrderFromTheirFirstEnd) {
    struct Case {
        const char* name;
        CellAt from, to;
        std::vector<CellAt> cells;
    } cases[] = {
        {"one cell", {7, 7}, {7, 7}, {{7, 7}}},
        {"two cells side by side", {7, 7}, {8, 7}, {{7, 7}, {8, 7}}},
        {"across the block", {0, 4}, {29, 4}, {}},
        {"down a column", {3, 29}, {3, 26}, {{3, 29}, {3, 28}, {3, 27}, {3, 26}}},
        {"diagonal", {2, 2}, {5, 5}, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"east, a little south", {10, 10}, {15, 12}, {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12}}},
        {"south, a little east", {10, 10}, {12, 15}, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}, {12, 15}}},
        {"south, a little west", {10, 10}, {8, 15}, {{10, 10}, {10, 11}, {9, 12}, {9, 13}, {8, 14}, {8, 15}}},
        {"west, a little south", {10, 10}, {5, 12}, {{10, 10}, {9, 10}, {8, 11}, {7, 11}, {6, 12}, {5, 12}}},
        {"west, a little north", {10, 10}, {5, 8}, {{10, 10}, {9, 10}, {8, 9}, {7, 9}, {6, 8}, {5, 8}}},
        {"north, a little west", {10, 10}, {8, 5}, {{10, 10}, {10, 9}, {9, 8}, {9, 7}, {8, 6}, {8, 5}}},
        {"north, a little east", {10, 10}, {12, 5}, {{10, 10}, {10, 9}, {11, 8}, {11, 7}, {12, 6}, {12, 5}}},
        {"east, a little north", {10, 10}, {15, 8}, {{10, 10}, {11, 10}, {12, 9}, {13, 9}, {14, 8}, {15, 8}}},
        // Halfway ties go away from the lesser end, whichever end the line
        // starts from.
        {"a tie", {0, 0}, {2, 1}, {{0, 0}, {1, 1}, {2, 1}}},
        {"the tie reversed", {2, 1}, {0, 0}, {{2, 1}, {1, 1}, {0, 0}}},
        {"two ties", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"two ties reversed", {4, 2}, {0, 0}, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
        {"steep ties upwards", {6, 4}, {5, 2}, {{6, 4}, {6, 3}, {5, 2}}},
    };
    // The reference is not const because the long row is written into its case before the
    // comparison.
    for (Case& c : cases) {
        // An empty list stands for the whole of row 4, columns 0 to 29. It fits only the one case
        // that uses it; a second case with an empty list would be compared with row 4 as well.
        if (c.cells.empty())
            for (int column = 0; column < BlockSide; ++column) c.cells.push_back({column, 4});
        EXPECT_EQ(text(cells_of_line(c.from, c.to)), text(c.cells)) << c.name;
    }
}

// Every pair of ends in a patch of cells: the line from A to B is the one
// from B to A in the other order, it begins and ends at its ends, and each
// cell touches the one before (by a side or a corner) one step along the
// longer axis.
TEST(Shapes, EveryLineIsTheSameBothWaysAndUnbroken) {
    // 81 places for each end make 6,561 pairs, among them the 0-step line and slopes of both signs
    // on both axes.
    constexpr int Patch = 9;
    for (int a = 0; a < Patch * Patch; ++a)
        for (int b = 0; b < Patch * Patch; ++b) {
            // The two patches are shifted against each other: the first end has columns 0 to 8 and
            // rows -2 to 6, the second columns -3 to 5 and rows 0 to 8. For a = 0 and b = 0 the
            // line runs from (0,-2) to (-3,0), so negative coordinates must round as the others
            // do.
            CellAt from{a % Patch, a / Patch - 2}, to{b % Patch - 3, b / Patch};
            std::vector<CellAt> forward = cells_of_line(from, to), backward = cells_of_line(to, from);
            std::reverse(backward.begin(), backward.end());
            // This is where a tie rule that depended on the direction would fail. From (0,0) to
            // (2,1) the middle cell is (1,1), and the way back must pass (1,1) too, not (1,0).
            ASSERT_EQ(text(forward), text(backward)) << text({from, to});
            ASSERT_EQ(forward.front(), from);
            ASSERT_EQ(forward.back(), to);
            for (size_t i = 1; i < forward.size(); ++i) {
                int dc = std::abs(forward[i].column - forward[i - 1].column);
                int dr = std::abs(forward[i].row - forward[i - 1].row);
                // The larger of the two differences is 0 when a cell is repeated and 2 or more
                // when one is skipped; exactly 1 rules out both.
                ASSERT_TRUE(std::max(dc, dr) == 1) << text({from, to}) << " at step " << i;
            }
        }
}

// The cells of `block` of `colour`, as a sorted list.
std::set<std::pair<int, int>> cells_of(const Block& block, int16_t colour) {
    // Cells lie column by column, so the cell at column c and row r has index 30 * c + r. Each
    // pair is (column, row), and a set makes the comparison independent of the order of painting.
    std::set<std::pair<int, int>> cells;
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r)
            if (block.cells[BlockSide * c + r] == colour) cells.insert({c, r});
    return cells;
}

TEST(Shapes, PutLineColoursItsCellsInsideTheBlockAndSaysWhetherOneChanged) {
    Block block{};
    // The line runs through (27,27), (28,27), (29,28), (30,28), (31,29) and (32,29). The first
    // three are inside the block. The slope comes from the true ends and not from ends moved to
    // the edge, which could give other cells.
    EXPECT_TRUE(put_line(block, {27, 27}, {32, 29}, 5));
    // Off the block's edge the line goes on, unpainted.
    EXPECT_EQ(cells_of(block, 5), (std::set<std::pair<int, int>>{{27, 27}, {28, 27}, {29, 28}}));
    // The result tells whether a cell took a new value, not whether the line met the block: all
    // three cells are 5 already.
    EXPECT_FALSE(put_line(block, {27, 27}, {32, 29}, 5)) << "the same line again changes nothing";
    EXPECT_FALSE(put_line(block, {30, 0}, {40, 0}, 5)) << "a line wholly outside";
}

TEST(Shapes, RectanglesOutlinedAndFilledBetweenTwoCornersInAnyOrder) {
    using Cells = std::set<std::pair<int, int>>;
    // Works out the expected cells directly. It needs left <= right and top <= bottom and does no
    // clipping, so the cases past the corner give bounds already cut to 29 or list their cells. A
    // rectangle one or two cells thick is all edge, which is why its outline is expected as a
    // filled box.
    auto box = [](int left, int top, int right, int bottom, bool filled) {
        Cells cells;
        for (int c = left; c <= right; ++c)
            for (int r = top; r <= bottom; ++r)
                if (filled || c == left || c == right || r == top || r == bottom) cells.insert({c, r});
        return cells;
    };
    // An outline past the block is cut, not closed along the block's edge. From (27,28) to (33,31)
    // only the left side and the top show, so (28,29) and (29,29) stay unpainted.
    struct Case {
        const char* name;
        CellAt corner, other;
        bool filled;
        Cells cells;
    } cases[] = {
        {"outline", {2, 3}, {6, 5}, false, box(2, 3, 6, 5, false)},
        {"outline from the other corner", {6, 5}, {2, 3}, false, box(2, 3, 6, 5, false)},
        {"outline from a third corner", {2, 5}, {6, 3}, false, box(2, 3, 6, 5, false)},
        {"filled", {9, 1}, {4, 8}, true, box(4, 1, 9, 8, true)},
        {"one row", {4, 7}, {9, 7}, false, box(4, 7, 9, 7, true)},
        {"one row filled", {9, 7}, {4, 7}, true, box(4, 7, 9, 7, true)},
        {"one column", {3, 12}, {3, 2}, false, box(3, 2, 3, 12, true)},
        {"the press cell alone", {20, 21}, {20, 21}, false, {{20, 21}}},
        {"the press cell alone, filled", {20, 21}, {20, 21}, true, {{20, 21}}},
        {"two by two outline", {0, 0}, {1, 1}, false, box(0, 0, 1, 1, true)},
        {"past the block's corner", {27, 28}, {33, 31}, false, {{27, 28}, {28, 28}, {29, 28}, {27, 29}}},
        {"past the block's corner, filled", {27, 28}, {33, 31}, true, box(27, 28, 29, 29, true)},
    };
    for (const Case& c : cases) {
        Block block{};
        // A third colour in cell (0,0) lets the count below notice a cell that was wiped. The
        // outline from (2,3) to (6,5) paints 12 cells and leaves 887 at 0, together 899 of 900;
        // the two by two one covers (0,0) and leaves 4 + 896 = 900.
        block.cells[0] = 9;
        EXPECT_TRUE(put_rectangle(block, c.corner, c.other, c.filled, 7)) << c.name;
        EXPECT_EQ(cells_of(block, 7), c.cells) << c.name;
        EXPECT_EQ(cells_of(block, 0).size() + cells_of(block, 7).size(),
                  size_t(CellsPerBlock) - (c.cells.count({0, 0}) ? 0 : 1))
            << c.name << ": nothing else changed";
        EXPECT_FALSE(put_rectangle(block, c.corner, c.other, c.filled, 7)) << c.name << ", drawn again";
    }
}

TEST(Shapes, HalfShiftsTwiceTheSameWayGiveTheBlockBack) {
    Block original;
    // No cell equals the one a half shift away: modulo 16, cells 15 rows apart differ by 9 or 10,
    // and cells 15 columns apart by 12 or 13. A shift that moved nothing could not pass for a
    // right one.
    for (int i = 0; i < CellsPerBlock; ++i) original.cells[i] = int16_t((i * 7 + i / 31) % 16);
    for (ShiftDirection direction :
         {ShiftDirection::Left, ShiftDirection::Right, ShiftDirection::Up, ShiftDirection::Down}) {
        Block block = original, by_ones = original;
        EXPECT_TRUE(shift_block(block, direction, HalfBlockShift));
        // Called without a distance, shift_block moves by one cell.
        for (int i = 0; i < HalfBlockShift; ++i) shift_block(by_ones, direction);
        EXPECT_TRUE(std::equal(std::begin(block.cells), std::end(block.cells), std::begin(by_ones.cells)))
            << "a half shift is fifteen single ones";
        // 15 + 15 is the block's side of 30, so every cell comes round to its place, provided that
        // what leaves one edge enters at the opposite one.
        EXPECT_TRUE(shift_block(block, direction, HalfBlockShift));
        EXPECT_TRUE(std::equal(std::begin(block.cells), std::end(block.cells), std::begin(original.cells)));
    }
}

} // namespace
