// Lines and rectangles of cells: the drawing tools' shapes, and the walk from
// one place to the next of the board's drags. A line is the cells an integer
// line (Bresenham's) passes from the centre of one end to the centre of the
// other, both ends included: along the longer axis one cell per step, across
// it the nearest cell, a tie going to the cell farther from the lesser end
// (the smaller column, then the smaller row). Plain Bresenham settles ties
// by the end it starts from, so A to B and B to A can differ; measured from
// the lesser end, the line from A to B is exactly the line from B to A.
#pragma once

#include <cstdint>

#include "blocks/store.h"

struct CellAt {
    int column, row;
    bool operator==(const CellAt&) const = default;
};

// How many cells the line from `from` to `to` has: the longer axis's
// distance + 1 (1 when both ends are the same cell).
int line_length(CellAt from, CellAt to);

// The cell `step` steps from `from` along that line (0 gives `from`,
// line_length - 1 gives `to`). The cells need not lie in a block.
CellAt line_cell(CellAt from, CellAt to, int step);

// The cells of the line from `from` to `to` take `colour`; cells outside
// the block are left out. True when a cell changed.
bool put_line(Block& block, CellAt from, CellAt to, int16_t colour);

// The rectangle with opposite corners `corner` and `other` (in any order):
// its outline (the cells of its four sides), or, `filled`, every cell inside
// as well, takes `colour`; cells outside the block are left out. True when a
// cell changed.
bool put_rectangle(Block& block, CellAt corner, CellAt other, bool filled, int16_t colour);
