// The editing tools on a fixture block with known cells: every edit gives the
// cells it must, says whether it changed anything, and the identities hold.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "blocks/edits.h"

namespace {

// One cell to be written into a block, column first. A list of these is applied in order, so a
// later entry for the same position replaces an earlier one.
struct Cell {
    int column, row;
    int16_t colour;
};

// Cells are stored column by column: column 5, row 2 is index 30 * 5 + 2 = 152. The reference lets
// callers write through it, and the position is not checked, so callers must keep both numbers
// between 0 and 29.
int16_t& at(Block& block, int column, int row) { return block.cells[BlockSide * column + row]; }

// The eight cells of a 3 x 3 square's outline in `colour`, its top left
// corner at (column, row).
std::vector<Cell> square_outline(int column, int row, int16_t colour) {
    std::vector<Cell> cells;
    // Only the offset (1, 1) is skipped, so the middle cell is not in the list and keeps whatever
    // the block already has there.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (c != 1 || r != 1) cells.push_back({column + c, row + r, colour});
    return cells;
}

// The cells of `b` go after those of `a`, and that order matters: block_of writes them in turn, so
// `b` overrides `a`. Adding {11, 11, 7} to the fixture's cells colours the inside of the square,
// and adding {0, 0, 2} replaces the 1 in the corner.
std::vector<Cell> operator+(std::vector<Cell> a, const std::vector<Cell>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A block of `background` with the listed cells.
Block block_of(int16_t background, const std::vector<Cell>& cells) {
    Block block;
    // Every cell gets a value here before the listed ones are written, so the result does not
    // depend on what a new Block contains.
    for (int16_t& value : block.cells) value = background;
    for (const Cell& cell : cells) at(block, cell.column, cell.row) = cell.colour;
    return block;
}

// The fixture: colour 0 with a colour in each corner (1 top left, 2 top
// right, 3 bottom left, 4 bottom right), a 5 that tells every turn and flip
// apart, the outline of a square in colour 6 from (10, 10) to (12, 12) with a
// colour 0 cell inside, and a 6 at (13, 13) that meets the square only at its
// corner.
std::vector<Cell> fixture_cells() {
    // The vector type is spelled out because a bare braced list cannot be an operand of +.
    return std::vector<Cell>{{0, 0, 1}, {29, 0, 2}, {0, 29, 3}, {29, 29, 4}, {5, 2, 5}, {13, 13, 6}} +
           square_outline(10, 10, 6);
}

Block fixture() { return block_of(0, fixture_cells()); }

// The first cell where the blocks differ, as text; empty when they agree.
std::string first_difference(const Block& actual, const Block& expected) {
    // Rows are the outer loop, so the cell reported is the first in reading order, although
    // storage runs down the columns.
    for (int r = 0; r < BlockSide; ++r)
        for (int c = 0; c < BlockSide; ++c)
            if (actual.cells[BlockSide * c + r] != expected.cells[BlockSide * c + r])
                return "column " + std::to_string(c) + ", row " + std::to_string(r) + ": " +
                       std::to_string(actual.cells[BlockSide * c + r]) + " instead of " +
                       std::to_string(expected.cells[BlockSide * c + r]);
    return "";
}

// One row of the table of edits: `edit` runs on a new fixture, must return `changes`, and must
// leave the block equal to `expected`. Where `changes` is false, `expected` is the fixture itself.
struct EditCase {
    const char* name;
    std::function<bool(Block&)> edit;
    bool changes;
    Block expected;
};

// The fixture's background filled from a cell of it: every colour 0 cell but
// the one the square closes in takes `colour`.
Block background_filled(int16_t colour) { return block_of(colour, fixture_cells() + std::vector<Cell>{{11, 11, 0}}); }

// One line of clipboard text per row; `rows` gives the lines that are not
// all 0s.
std::string block_text(const std::vector<std::pair<int, std::string>>& rows, const char* line_end = "\n",
                       bool last_line_end = true) {
    std::string text;
    // Each row starts as thirty 0s and is replaced if `rows` has an entry for it. An entry is used
    // exactly as given, so the caller must supply thirty digits for the line to be valid.
    for (int r = 0; r < BlockSide; ++r) {
        std::string line(BlockSide, '0');
        for (const auto& [row, content] : rows)
            if (row == r) line = content;
        text += line;
        // Rows 0 to 28 end in `line_end` in every case; only the end after row 29 is optional.
        if (r < BlockSide - 1 || last_line_end) text += line_end;
    }
    return text;
}

// The character's place in the line is the column and its hexadecimal value the colour: the a at
// index 5 is colour 10 in column 5, matching the {5, 2, 10} in Pasted.
const std::string PastedRow2 = "00000a000000000000000000000000";
const std::string PastedRow29 = "00000000000000000000000000000f";
const Block Pasted = block_of(0, {{5, 2, 10}, {29, 29, 15}});

// Row 0 of the text 0 to f followed by 0 to d. Columns 0 and 16 hold the digit 0 and are left out
// because the background already has that colour; column 17 starts again at 1 and column 29 ends
// at d, which is 13.
const Block EveryDigit = block_of(0, {{1, 0, 1},   {2, 0, 2},   {3, 0, 3},   {4, 0, 4},   {5, 0, 5},   {6, 0, 6},
                                      {7, 0, 7},   {8, 0, 8},   {9, 0, 9},   {10, 0, 10}, {11, 0, 11}, {12, 0, 12},
                                      {13, 0, 13}, {14, 0, 14}, {15, 0, 15}, {17, 0, 1},  {18, 0, 2},  {19, 0, 3},
                                      {20, 0, 4},  {21, 0, 5},  {22, 0, 6},  {23, 0, 7},  {24, 0, 8},  {25, 0, 9},
                                      {26, 0, 10}, {27, 0, 11}, {28, 0, 12}, {29, 0, 13}});

std::function<bool(Block&)> paste(const std::string& text) {
    // The text is captured by value because the callers pass temporaries that are gone by the time
    // the case runs.
    return [text](Block& block) { return parse_block_text(text.data(), text.size(), block); };
}

} // namespace

// The expected positions follow from where a cell (c, r) goes: (29 - c, r) for left to right, (c,
// 29 - r) for top to bottom, (29 - r, c) clockwise and (r, 29 - c) anticlockwise. The 5 at (5, 2)
// thus lands on (24, 2), (5, 27), (27, 5) or (2, 24). The square lands in the same place for a
// clockwise turn as for a left to right flip, so there only the corners and the 5 tell the two
// apart.
TEST(Edits, EachEditGivesItsCells) {
    // Most expected blocks are built from the fixture's cells plus overriding ones, or from a
    // fully written list where cells move. The fill outside the block joins two calls with ||, so
    // both must return false for the case to pass; they try one column past the right side and one
    // row above the top.
    const std::vector<EditCase> cases = {
        {"fill inside the square: the sides close it in", [](Block& b) { return fill_cells(b, 11, 11, 7); }, true,
         block_of(0, fixture_cells() + std::vector<Cell>{{11, 11, 7}})},
        {"fill the square's outline: not the 6 that meets it at a corner",
         [](Block& b) { return fill_cells(b, 10, 10, 8); }, true,
         block_of(0, fixture_cells() + square_outline(10, 10, 8))},
        {"fill the background from a side cell", [](Block& b) { return fill_cells(b, 0, 1, 9); }, true,
         background_filled(9)},
        {"fill the background from the far corner's neighbour", [](Block& b) { return fill_cells(b, 28, 29, 9); }, true,
         background_filled(9)},
        {"fill a corner cell alone", [](Block& b) { return fill_cells(b, 0, 0, 2); }, true,
         block_of(0, fixture_cells() + std::vector<Cell>{{0, 0, 2}})},
        {"fill with the cell's own colour", [](Block& b) { return fill_cells(b, 10, 10, 6); }, false, fixture()},
        {"fill outside the block", [](Block& b) { return fill_cells(b, 30, 0, 9) || fill_cells(b, 0, -1, 9); }, false,
         fixture()},
        {"replace the square's colour: corners do not matter", [](Block& b) { return replace_colour(b, 6, 8); }, true,
         block_of(0, std::vector<Cell>{{0, 0, 1}, {29, 0, 2}, {0, 29, 3}, {29, 29, 4}, {5, 2, 5}, {13, 13, 8}} +
                         square_outline(10, 10, 8))},
        {"replace a colour by itself", [](Block& b) { return replace_colour(b, 6, 6); }, false, fixture()},
        {"replace a colour the block lacks", [](Block& b) { return replace_colour(b, 12, 3); }, false, fixture()},
        {"flip left to right", flip_left_right, true,
         block_of(0, std::vector<Cell>{{29, 0, 1}, {0, 0, 2}, {29, 29, 3}, {0, 29, 4}, {24, 2, 5}, {16, 13, 6}} +
                         square_outline(17, 10, 6))},
        {"flip top to bottom", flip_top_bottom, true,
         block_of(0, std::vector<Cell>{{0, 29, 1}, {29, 29, 2}, {0, 0, 3}, {29, 0, 4}, {5, 27, 5}, {13, 16, 6}} +
                         square_outline(10, 17, 6))},
        {"rotate clockwise", rotate_clockwise, true,
         block_of(0, std::vector<Cell>{{29, 0, 1}, {29, 29, 2}, {0, 0, 3}, {0, 29, 4}, {27, 5, 5}, {16, 13, 6}} +
                         square_outline(17, 10, 6))},
        {"rotate anticlockwise", rotate_anticlockwise, true,
         block_of(0, std::vector<Cell>{{0, 29, 1}, {0, 0, 2}, {29, 29, 3}, {29, 0, 4}, {2, 24, 5}, {13, 16, 6}} +
                         square_outline(10, 17, 6))},
        {"shift left: the left column comes in on the right",
         [](Block& b) { return shift_block(b, ShiftDirection::Left); }, true,
         block_of(0, std::vector<Cell>{{29, 0, 1}, {28, 0, 2}, {29, 29, 3}, {28, 29, 4}, {4, 2, 5}, {12, 13, 6}} +
                         square_outline(9, 10, 6))},
        {"shift right: the right column comes in on the left",
         [](Block& b) { return shift_block(b, ShiftDirection::Right); }, true,
         block_of(0, std::vector<Cell>{{1, 0, 1}, {0, 0, 2}, {1, 29, 3}, {0, 29, 4}, {6, 2, 5}, {14, 13, 6}} +
                         square_outline(11, 10, 6))},
        {"shift up: the top row comes in at the bottom", [](Block& b) { return shift_block(b, ShiftDirection::Up); },
         true,
         block_of(0, std::vector<Cell>{{0, 29, 1}, {29, 29, 2}, {0, 28, 3}, {29, 28, 4}, {5, 1, 5}, {13, 12, 6}} +
                         square_outline(10, 9, 6))},
        {"shift down: the bottom row comes in at the top",
         [](Block& b) { return shift_block(b, ShiftDirection::Down); }, true,
         block_of(0, std::vector<Cell>{{0, 1, 1}, {29, 1, 2}, {0, 0, 3}, {29, 0, 4}, {5, 3, 5}, {13, 14, 6}} +
                         square_outline(10, 11, 6))},
        {"clear", clear_block, true, block_of(0, {})},
        {"copy the fixture onto itself", [](Block& b) { return copy_block(b, fixture()); }, false, fixture()},
        {"paste text with \\n line ends", paste(block_text({{2, PastedRow2}, {29, PastedRow29}})), true, Pasted},
        {"paste text with \\r\\n line ends", paste(block_text({{2, PastedRow2}, {29, PastedRow29}}, "\r\n")), true,
         Pasted},
        {"paste text without a last line end", paste(block_text({{2, PastedRow2}, {29, PastedRow29}}, "\n", false)),
         true, Pasted},
        {"paste text with \\r\\n and no last line end",
         paste(block_text({{2, PastedRow2}, {29, PastedRow29}}, "\r\n", false)), true, Pasted},
        {"paste every digit", paste(block_text({{0, "0123456789abcdef0123456789abcd"}})), true, EveryDigit},
        {"paste upper-case digits: the same block", paste(block_text({{0, "0123456789ABCDEF0123456789AbCd"}})), true,
         EveryDigit},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so no edit sees the result of the one before.
        Block block = fixture();
        bool changed = c.edit(block);
        EXPECT_EQ(changed, c.changes) << c.name;
        std::string difference = first_difference(block, c.expected);
        // Comparing the text with an empty one makes a failure print the cell and both of its
        // colours, and the loop still goes on to the other cases.
        EXPECT_EQ(difference, "") << c.name;
    }
}

// Each text is a valid one with a single thing wrong. A valid text with \n ends has 31 characters
// per row, so row r starts at index 31 * r and its line end is at 31 * r + 30.
TEST(Edits, TextThatIsNotABlockChangesNothing) {
    const std::string good = block_text({{2, PastedRow2}});
    // Index 30 of the good text is the first line end, so this swaps row 0 for 31 digits and keeps
    // the rest unchanged.
    const std::string long_line = std::string(31, '0') + good.substr(30);
    std::string short_line = good;
    short_line.erase(0, 1);
    std::string upper_letter = good;
    upper_letter[0] = 'G';
    std::string other_letter = good;
    // Index 31 is the first digit of row 1, so the bad letter comes after a complete good line.
    other_letter[31] = 'g';
    std::string blank = good;
    // Index 62 is the first digit of row 2.
    blank[62] = ' ';
    std::string lone_return = good;
    // The \r takes the place of the first \n, so a digit follows it directly.
    lone_return[30] = '\r';
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"29 lines", good.substr(0, 29 * 31)},
        {"31 lines", good + std::string(30, '0') + "\n"},
        {"a line of 31 digits", long_line},
        {"a line of 29 digits", short_line},
        {"an upper-case letter beyond F", upper_letter},
        {"a letter beyond f", other_letter},
        {"a blank", blank},
        {"a line ending in \\r alone", lone_return},
        {"a blank line after the last", good + "\n"},
        {"a \\r alone after the last line", good.substr(0, good.size() - 1) + "\r"},
        {"a byte-order mark", "\xEF\xBB\xBF" + good},
        {"a 0 byte inside", std::string(good).replace(40, 1, 1, '\0')},
    };
    // The return value is not enough on its own. In several cases good rows come before the fault,
    // and a parser that wrote cells as it read would already have put 0 over the 1 in the
    // fixture's top left corner.
    for (const auto& [name, text] : cases) {
        Block block = fixture();
        EXPECT_FALSE(parse_block_text(text.data(), text.size(), block)) << name;
        EXPECT_EQ(first_difference(block, fixture()), "") << name;
    }
}

TEST(Edits, BlockTextHasOneLinePerRowFromTheTop) {
    Block block = fixture();
    at(block, 7, 3) = 99; // drawn as colour 15, and copied as it is drawn
    at(block, 8, 3) = -1;
    // One character more than the text, for the closing 0 that strlen looks for below.
    char text[BlockTextLength + 1];
    format_block_text(block, text);
    // This stops the test on a wrong length, since the lines are then cut out at fixed offsets.
    ASSERT_EQ(std::strlen(text), BlockTextLength);
    std::vector<std::string> lines;
    // Each piece takes 31 characters, the line end included, so the comparisons also check that
    // every line compared ends in \n, the last one too.
    for (int r = 0; r < BlockSide; ++r) lines.emplace_back(text + 31 * r, 31);
    EXPECT_EQ(lines[0], "100000000000000000000000000002\n");
    EXPECT_EQ(lines[2], "000005000000000000000000000000\n");
    EXPECT_EQ(lines[3], "0000000ff000000000000000000000\n");
    EXPECT_EQ(lines[10], "000000000066600000000000000000\n");
    EXPECT_EQ(lines[11], "000000000060600000000000000000\n");
    EXPECT_EQ(lines[13], "000000000000060000000000000000\n");
    EXPECT_EQ(lines[29], "300000000000000000000000000004\n");

    // The block starts full of colour 9, which the text does not contain, so a cell the parser
    // failed to write would show up.
    Block read_back = block_of(9, {});
    ASSERT_TRUE(parse_block_text(text, BlockTextLength, read_back));
    // The text only has the digit f for the 99 and the -1, so both come back as 15 and the
    // original must be changed to match before comparing.
    at(block, 7, 3) = 15;
    at(block, 8, 3) = 15;
    EXPECT_EQ(first_difference(read_back, block), "");
}

TEST(Edits, IdentitiesHold) {
    // Every cell different from its neighbours and from its mirror images.
    Block start;
    // The remainder keeps the colours between 0 and 15. The two factors differ so that swapping
    // column and row gives another value: (1, 2) gives 35 % 16 = 3, while (2, 1) gives 29 % 16 =
    // 13.
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) at(start, c, r) = int16_t((c * 7 + r * 13 + c * r) % 16);
    // Each sequence must bring every cell home. In the last one, (5, 2) flips to (24, 2), turns to
    // (27, 24), flips to (2, 24) and turns back to (5, 2). The edits' return values are dropped
    // here, as only the final cells count.
    const std::vector<std::pair<const char*, std::function<void(Block&)>>> cases = {
        {"flip left to right twice", [](Block& b) { flip_left_right(b), flip_left_right(b); }},
        {"flip top to bottom twice", [](Block& b) { flip_top_bottom(b), flip_top_bottom(b); }},
        {"rotate clockwise four times",
         [](Block& b) {
             for (int i = 0; i < 4; ++i) rotate_clockwise(b);
         }},
        {"rotate anticlockwise four times",
         [](Block& b) {
             for (int i = 0; i < 4; ++i) rotate_anticlockwise(b);
         }},
        {"rotate one way and back", [](Block& b) { rotate_clockwise(b), rotate_anticlockwise(b); }},
        {"rotate twice, then flip both ways",
         [](Block& b) { rotate_clockwise(b), rotate_clockwise(b), flip_left_right(b), flip_top_bottom(b); }},
        {"flip left to right, rotate clockwise, flip left to right, rotate clockwise",
         [](Block& b) { flip_left_right(b), rotate_clockwise(b), flip_left_right(b), rotate_clockwise(b); }},
    };
    for (const auto& [name, edit] : cases) {
        Block block = start;
        edit(block);
        EXPECT_EQ(first_difference(block, start), "") << name;
    }
    for (ShiftDirection direction :
         {ShiftDirection::Left, ShiftDirection::Right, ShiftDirection::Up, ShiftDirection::Down}) {
        Block block = start;
        for (int i = 0; i < BlockSide; ++i) {
            ASSERT_TRUE(shift_block(block, direction));
            // The block must not be back before the thirtieth shift. Without this check a shift by
            // two cells would pass, as it comes home after fifteen steps and again after thirty.
            if (i < BlockSide - 1) {
                ASSERT_NE(first_difference(block, start), "") << "back after " << i + 1 << " shifts";
            }
        }
        EXPECT_EQ(first_difference(block, start), "") << "thirty shifts, direction " << int(direction);
    }
}

TEST(Edits, FillReachesAWindingPathOnlyThroughSides) {
    // A one-cell-wide path that snakes through the whole block: every second
    // row is open, joined at alternate ends. Rows closed by walls of 1s touch
    // their neighbours only through the path. A deep fill like this is where
    // a recursive fill would use one stack frame per cell.
    Block block = block_of(1, {});
    // Rows 0, 2 and so on to 28 are opened; row 29 stays a wall of 1s.
    for (int r = 0; r < BlockSide; r += 2)
        for (int c = 0; c < BlockSide; ++c) at(block, c, r) = 0;
    // One opening in each wall between two open rows, on alternate sides: row 1 has r / 2 = 0 and
    // opens at column 29, row 3 has 1 and opens at column 0. The loop stops at row 27 because no
    // open row lies below row 29. The path has 15 * 30 + 14 = 464 cells.
    for (int r = 1; r < BlockSide - 1; r += 2) at(block, (r / 2) % 2 ? 0 : BlockSide - 1, r) = 0;
    Block expected = block;
    // Every 0 lies on the one path, so a complete fill from (0, 0) turns all of them into 5 and
    // leaves the walls at 1. A fill that stopped early would leave a 0, which the comparison
    // names.
    for (int16_t& value : expected.cells)
        if (value == 0) value = 5;
    EXPECT_TRUE(fill_cells(block, 0, 0, 5));
    EXPECT_EQ(first_difference(block, expected), "");
}
