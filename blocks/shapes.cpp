/*
 * Works out which cells a shape covers and stores a colour in them. Line drawing asks for the
 * length, then for the cell at each step; lines and rectangles both store through one helper that
 * checks bounds and reports a real change.
 */
#include "blocks/shapes.h"

#include <algorithm>
#include <cstdlib>

int line_length(CellAt from, CellAt to) {
    return std::max(std::abs(to.column - from.column), std::abs(to.row - from.row)) + 1;
}

CellAt line_cell(CellAt from, CellAt to, int step) {
    // Measured from the lesser end, so that both directions give one line.
    bool reversed = to.column < from.column || (to.column == from.column && to.row < from.row);
    CellAt start = reversed ? to : from, end = reversed ? from : to;
    int steps = line_length(from, to) - 1;
    // Counting back from the far end keeps step 0 at from when the ends were exchanged.
    int k = reversed ? steps - step : step;
    // A single-cell line would divide by zero below.
    if (steps == 0) return start;
    // Along the longer axis k whole cells; across it k * shorter / longer
    // rounded to the nearest cell, a half rounded away from the start.
    auto across = [steps, k](int a, int b) {
        int distance = b - a, size = std::abs(distance);
        // From (0, 0) to (2, 1), step 1 moves the row (2 * 1 * 1 + 2) / 4 = 1, giving cell (1, 1).
        int moved = (2 * k * size + steps) / (2 * steps);
        return a + (distance < 0 ? -moved : moved);
    };
    return {across(start.column, end.column), across(start.row, end.row)};
}

static bool put_cell(Block& block, int column, int row, int16_t colour) {
    // Without the row check, row 30 of column 0 would land on the first cell of column 1.
    if (column < 0 || column >= BlockSide || row < 0 || row >= BlockSide) return false;
    int16_t& cell = block.cells[BlockSide * column + row];
    if (cell == colour) return false;
    cell = colour;
    return true;
}

bool put_line(Block& block, CellAt from, CellAt to, int16_t colour) {
    bool changed = false;
    for (int step = 0, length = line_length(from, to); step < length; ++step) {
        CellAt at = line_cell(from, to, step);
        // Unlike ||, |= still calls put_cell after the first change.
        changed |= put_cell(block, at.column, at.row, colour);
    }
    return changed;
}

bool put_rectangle(Block& block, CellAt corner, CellAt other, bool filled, int16_t colour) {
    int left = std::min(corner.column, other.column), right = std::max(corner.column, other.column);
    int top = std::min(corner.row, other.row), bottom = std::max(corner.row, other.row);
    bool changed = false;
    for (int c = left; c <= right; ++c)
        for (int r = top; r <= bottom; ++r)
            if (filled || c == left || c == right || r == top || r == bottom) changed |= put_cell(block, c, r, colour);
    return changed;
}
