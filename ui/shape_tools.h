// Lines and rectangles by dragging: with L held a left press on a cell (in
// the grid, or in any copy of the standing preview) starts a line, with U a
// rectangle's outline, with Shift+U (or U and a Shift press) a filled one.
// The shape is drawn in current_colour from the press's cell to the cell
// under the pointer as it moves, shown at once, and stays on the release: it
// is the press's stroke, so one undo step, and none when it changed no cell.
// Off the cells the shape keeps the last cell the pointer was over.
// Escape drops it, the cells as before the press.
#pragma once

#include <cstdint>

// The letter keys, as command keys: down (each key repeat again) and up.
void hold_line_key();
void release_line_key();
void hold_box_key();
void hold_filled_box_key();
void release_box_key();

// Whether L or U is down, so that a left press on a cell starts a shape.
bool shape_key_held();
// The left press on cell (c, r), with the modifiers held then (Shift with U:
// filled).
void start_shape(int16_t c, int16_t r, uint8_t modifiers);
// The pointer over cell (c, r) during the press.
void continue_shape(int16_t c, int16_t r);
// The release: the shape stays as drawn.
void end_shape();
// Escape: the shape being dragged is dropped, the cells as before.
void drop_shape();
