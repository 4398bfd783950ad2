// The board's inputs: B between the grid and the board in the EditGrid's
// area, the left press and drag that put the current block on places or
// (with Shift) empty them, the right button's pick of a place's block, and
// the redraw of whichever of the two views stands.
#pragma once

#include <cstdint>

#include "ui/tool_state.h"

// B: the board replaces the grid, or the grid comes back as it was. Nothing
// while the tiled preview stands.
void toggle_board();

// Place (i, j) holds the current block; drawn when it changed.
void put_current_block_at(int16_t i, int16_t j);
// Place (i, j) empty; drawn when it changed.
void empty_place_at(int16_t i, int16_t j);

// The right button on place (i, j): its block becomes the current block as
// a click on its thumbnail would make it; nothing on an empty place.
void pick_block_at_place(int16_t i, int16_t j);

// A left press on place (i, j) whose tool goes on over each place its drag
// crosses: the tool runs there now and the drag begins.
void start_board_drag(PlaceTool tool, int16_t i, int16_t j);
// The press held on, now over place (i, j) (or off the board with -1): the
// drag's tool runs on each place on the way from the place of the poll
// before, so that a fast drag leaves no gaps between its polls' places.
void continue_board_drag(int16_t i, int16_t j);
// The press released, or the board put away: the drag ends.
void end_board_drag();

// The EditGrid's area drawn again for the view that stands: the board (with
// the BlockMarker and the block number), or the current block in the grid.
// For everything that used to call show_block(current_block) after changing
// the blocks or the board: NEW FILE, LOAD FILE, a recovery taken back.
void show_edit_area();

// The board put up in the EditGrid's area (an undo or a redo that changed
// it while the grid stood), the pointer hidden by the caller.
void show_board_view();
