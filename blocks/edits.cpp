/*
 * Fills and recolours write straight into the caller's block, while flips, turns, shifts, clearing
 * and pasting build a whole new block first and hand it to one shared compare-and-store step. The
 * geometric edits differ only in the small function that tells, for each destination cell, which
 * source cell it takes. Editing functions return true only when a cell changed; the text reader
 * returns true for any well-formed text, even one equal to the block.
 */
#include "blocks/edits.h"

#include <cstring>
#include <utility>

static int16_t& cell(Block& block, int column, int row) { return block.cells[BlockSide * column + row]; }
static int16_t cell(const Block& block, int column, int row) { return block.cells[BlockSide * column + row]; }

// Puts `result` into `block` and says whether that changed anything.
static bool take(Block& block, const Block& result) {
    if (std::memcmp(block.cells, result.cells, sizeof block.cells) == 0) return false;
    block = result;
    return true;
}

bool fill_cells(Block& block, int column, int row, int16_t colour) {
    if (column < 0 || column >= BlockSide || row < 0 || row >= BlockSide) return false;
    const int16_t target = cell(block, column, row);
    // Needed for the fill to end: with equal colours a recoloured cell would still match `target`
    // and be pushed again without limit, past the end of the stack.
    if (target == colour) return false;
    // Each cell is recoloured as it is pushed, so it is pushed at most once
    // and the stack never holds more than the block's cells.
    int16_t stack[CellsPerBlock];
    int depth = 0;
    auto push = [&](int c, int r) {
        if (c < 0 || c >= BlockSide || r < 0 || r >= BlockSide || cell(block, c, r) != target) return;
        cell(block, c, r) = colour;
        stack[depth++] = int16_t(BlockSide * c + r);
    };
    push(column, row);
    while (depth > 0) {
        // Undoes the index made in `push`: with 30 cells a side, 65 gives column 2, row 5.
        int at = stack[--depth];
        int c = at / BlockSide, r = at % BlockSide;
        push(c - 1, r);
        push(c + 1, r);
        push(c, r - 1);
        push(c, r + 1);
    }
    return true;
}

bool replace_colour(Block& block, int16_t from, int16_t to) {
    // Without this, matching cells would be rewritten with their own value and reported as a
    // change.
    if (from == to) return false;
    bool changed = false;
    for (int16_t& value : block.cells)
        if (value == from) {
            value = to;
            changed = true;
        }
    return changed;
}

// The block whose cell (c, r) is `source`'s cell at the position `from`
// gives for (c, r).
template <typename From>
static bool remap(Block& block, From from) {
    // A separate result, since writing into `block` here would overwrite cells that later
    // positions still have to read.
    Block result;
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            auto [source_column, source_row] = from(c, r);
            cell(result, c, r) = cell(block, source_column, source_row);
        }
    return take(block, result);
}

constexpr int Last = BlockSide - 1;

// The added side keeps the remainder from going negative, so `i` must be at least -BlockSide: -1
// becomes 29 and -30 becomes 0.
static int wrap(int i) { return (i + BlockSide) % BlockSide; }

bool flip_left_right(Block& block) {
    return remap(block, [](int c, int r) { return std::pair{Last - c, r}; });
}

bool flip_top_bottom(Block& block) {
    return remap(block, [](int c, int r) { return std::pair{c, Last - r}; });
}

bool rotate_clockwise(Block& block) {
    // The top right cell (29, 0) takes from (0, 0), the top left one.
    return remap(block, [](int c, int r) { return std::pair{r, Last - c}; });
}

bool rotate_anticlockwise(Block& block) {
    return remap(block, [](int c, int r) { return std::pair{Last - r, c}; });
}

bool shift_block(Block& block, ShiftDirection direction, int cells) {
    int n = cells;
    switch (direction) {
    // The function names the source, so a move left adds: for n = 1 column 0 takes column 1, and
    // column 29 takes wrap(30), column 0.
    case ShiftDirection::Left: return remap(block, [n](int c, int r) { return std::pair{wrap(c + n), r}; });
    case ShiftDirection::Right: return remap(block, [n](int c, int r) { return std::pair{wrap(c - n), r}; });
    case ShiftDirection::Up: return remap(block, [n](int c, int r) { return std::pair{c, wrap(r + n)}; });
    case ShiftDirection::Down: return remap(block, [n](int c, int r) { return std::pair{c, wrap(r - n)}; });
    }
    return false;
}

bool clear_block(Block& block) { return take(block, Block{}); }

bool copy_block(Block& block, const Block& copy) { return take(block, copy); }

void format_block_text(const Block& block, char text[BlockTextLength + 1]) {
    static const char digits[] = "0123456789abcdef";
    char* out = text;
    for (int r = 0; r < BlockSide; ++r) {
        for (int c = 0; c < BlockSide; ++c) {
            int16_t value = cell(block, c, r);
            *out++ = digits[value >= 0 && value <= 15 ? value : 15];
        }
        *out++ = '\n';
    }
    *out = 0;
}

static int digit_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool parse_block_text(const char* text, size_t length, Block& block) {
    Block result;
    size_t at = 0;
    for (int r = 0; r < BlockSide; ++r) {
        for (int c = 0; c < BlockSide; ++c) {
            if (at >= length) return false;
            int value = digit_value(text[at++]);
            if (value < 0) return false;
            cell(result, c, r) = int16_t(value);
        }
        // A line end: "\n" or "\r\n"; after the last line it may be missing.
        if (at < length && text[at] == '\r') ++at;
        if (at < length && text[at] == '\n')
            ++at;
        else if (at < length || r < Last || text[at - 1] == '\r')
            return false;
    }
    // Text left after the last row, even one blank line, is refused before `block` is touched.
    if (at != length) return false;
    block = result;
    return true;
}
