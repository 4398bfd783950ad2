// The editing tools on the shown block, as the command keys and the pressed
// buttons run them. Each edit is one undo step, none when no cell changed,
// and draws the cells that changed, as painting does: in the EditGrid (or in
// the tiled preview while it stands there) and in the block's thumbnail.
#pragma once

#include <cstdint>

#include "blocks/store.h"

void flip_shown_left_right();
void flip_shown_top_bottom();
void rotate_shown_clockwise();
void rotate_shown_anticlockwise();
void shift_shown_up();
void shift_shown_down();
void shift_shown_left();
void shift_shown_right();
// Shift and an arrow key: half a block (15 cells) that way.
void shift_shown_half_up();
void shift_shown_half_down();
void shift_shown_half_left();
void shift_shown_half_right();
void clear_shown_block();

// Ctrl+C: the shown block to the editor's own clipboard and to the
// desktop's as text (30 lines of 30 hex digits).
void copy_shown_block();
// Ctrl+X: copy, then clear.
void cut_shown_block();
// Ctrl+V: the desktop's text when it is a block's text; the editor's own
// copy when the desktop holds no text; any other text changes nothing.
void paste_into_shown_block();

// A left press with Shift on cell (c, r): the cells joined to it through
// their sides that share its colour take current_colour. With Ctrl: every
// cell of its colour in the block takes current_colour.
void fill_shown_from(int16_t c, int16_t r);
void replace_shown_colour_at(int16_t c, int16_t r);

// The cells of the shown block that differ from `before`, drawn where the
// block shows: in the grid, or every copy of the tiled preview while it is
// shown, or every place of the board that holds the block; and in the
// thumbnail. Hides the pointer meanwhile.
void show_edited_cells(const Block& before);
