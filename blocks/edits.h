// The editing tools over one block: fill, replace, flips, quarter turns,
// shifts with wrap-around, clearing, and the block as clipboard text. Each is
// a pure function of the block it is handed and returns whether any cell
// changed, so that the caller records an undo step only for a real change.
//
// Cells are addressed as in blocks/store.h: column c (0 at the left), row r
// (0 at the top), stored at cells[BlockSide * c + r].
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/store.h"

// The cell at (column, row) and every cell reached from it through sides (not
// corners) that has its colour take `colour`. Nothing changes when the cell
// already has `colour` or (column, row) is outside the block.
bool fill_cells(Block& block, int column, int row, int16_t colour);

// Every cell of colour `from` takes colour `to`.
bool replace_colour(Block& block, int16_t from, int16_t to);

bool flip_left_right(Block& block);      // the left column becomes the right one
bool flip_top_bottom(Block& block);      // the top row becomes the bottom one
bool rotate_clockwise(Block& block);     // a quarter turn: the top row becomes the right column
bool rotate_anticlockwise(Block& block); // a quarter turn: the top row becomes the left column

enum class ShiftDirection { Left, Right, Up, Down };

// Every cell moves `cells` cells that way (0..30); the columns or rows that
// leave the block come in on the other side.
bool shift_block(Block& block, ShiftDirection direction, int cells = 1);

// Half a block: the shift of Shift and an arrow key, which brings the seams of
// the tile into the middle.
constexpr int HalfBlockShift = BlockSide / 2;

// Every cell becomes colour 0.
bool clear_block(Block& block);

// Every cell takes the colour of the same cell of `copy` (a paste).
bool copy_block(Block& block, const Block& copy);

// The clipboard text of a block: 30 lines of 30 hex digits 0-9 a-f, a line
// each row from the top, the leftmost cell first, each line ending in "\n".
constexpr size_t BlockTextLength = BlockSide * (BlockSide + 1);

// Writes the text of `block` and a terminating 0 into `text`. A cell value
// outside 0..15 is written as "f", the colour the screen draws it in.
void format_block_text(const Block& block, char text[BlockTextLength + 1]);

// Reads clipboard text of that form into `block`: the digits a-f in either
// case, each line may end in "\n" or "\r\n", and the last one may have no
// line end. Anything else (another number of lines or digits, other
// characters, blank lines) is refused: false, and `block` is left as it was.
bool parse_block_text(const char* text, size_t length, Block& block);
