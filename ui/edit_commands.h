// The editing tools on the shown block, as the command keys and the pressed
// buttons run them. Each edit is one undo step, none when no cell changed,
// and draws the cells that changed, as painting does: in the EditGrid (or in
// the tiled preview while it stands there) and in the block's thumbnail.
#pragma once

#include <cstdint>

void flip_shown_left_right();
void flip_shown_top_bottom();
void rotate_shown_clockwise();
void rotate_shown_anticlockwise();
void shift_shown_up();
void shift_shown_down();
void shift_shown_left();
void shift_shown_right();
void clear_shown_block();

// Ctrl+C: the shown block to the editor's own clipboard and to the
// desktop's as text (30 lines of 30 hex digits).
void copy_shown_block();
// Ctrl+X: copy, then clear.
void cut_shown_block();
// Ctrl+V: the desktop's text when it is a block's text; the editor's own
// copy when the desktop holds no text; any other text changes nothing.
void paste_into_shown_block();

// The buttons before the left button's regions: the right button on a cell
// picks its colour, a left press with Shift fills and with Ctrl replaces
// from its cell, once per press; while the tiled preview stands, no press
// reaches the grid. True when the poll's pointer state was taken here (the
// poll then does nothing more with it).
bool run_pointer_tools(int16_t x, int16_t y);
