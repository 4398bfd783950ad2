// The tiled preview: the shown block tiled in the EditGrid, so that the seams
// between copies show. While T is held it is only looked at; after Shift+T it
// stands until T or Shift+T again, and the buttons paint, pick, fill and
// replace in it, in whichever copy the pointer is.
#pragma once

#include <cstdint>

// T pressed: the preview replaces the grid; while it stands, T takes it
// away instead. A key repeat changes nothing.
void show_tiled_preview();
// T released: the preview held by T goes and the grid (or the board) is
// drawn again as it was; a standing one stays.
void end_tiled_preview();
// Shift+T: the preview stands, or, when it is shown, goes.
void toggle_standing_preview();
// The standing preview goes (before a menu command, which draws the grid).
void end_standing_preview();
// Z: while the preview stands, its other scale (3 x 3 copies at 3 pixels a
// cell, 2 x 2 at 5).
void switch_preview_scale();

// For a redraw of the whole EditGrid while the preview is shown (an undo):
// the grid (or the board) drawn back with the preview still counted as
// shown, then the preview drawn again over it.
void lift_tiled_preview();
void redraw_tiled_preview();

// The cell of the shown block under (x, y) in the standing preview, in
// whichever copy; false off the copies (or with no standing preview).
bool preview_cell_under(int16_t x, int16_t y, int16_t& c, int16_t& r);

// The left button over the standing preview: cell (c, r) of the shown block
// takes current_colour, in every copy and in the thumbnail at once.
void paint_preview_cell(int16_t c, int16_t r);
