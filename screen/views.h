// The two views of a block: 1:1 as a thumbnail in the BlockColumn, and
// enlarged in the EditGrid with the BlockMarker beside its thumbnail. The
// views never hide or show the pointer; their callers do.
#pragma once

#include <cstdint>

#include "blocks/store.h"

// Block b drawn 1:1 into the 30 x 30 pixels from (x, y), between the WAIT and
// READY of the busy indicator.
void draw_thumbnail(int16_t x, int16_t y, int16_t b);

// The EditGrid's lines, every GridPitch pixels across and down.
void draw_grid_lines();

// The eight frames of the BlockColumn, each outlined just before its thumbnail.
void show_all_thumbnails();

// Block b in the EditGrid, the BlockMarker beside frame b, and the block
// number in the StatusRow. The number is current_block + 1 whatever b is.
void show_block(int16_t b);

// The BlockMarker beside frame b and the block number in the StatusRow, as
// show_block draws them, without the block's cells (while the board stands
// in the EditGrid).
void show_block_choice(int16_t b);

// The WAIT and READY of the busy indicator, around a long redraw.
void show_busy();
void show_ready();

// The cells of block b that differ from `before`, drawn in its thumbnail
// and, when `in_grid`, in the EditGrid, cell by cell: a change of a few cells
// redraws a few cells.
void show_changed_cells(int16_t b, const Block& before, bool in_grid);

// The display's 16 palette entries programmed from the Palette, so that
// everything drawn shows the stored levels.
void show_palette();

// The display's entry `index` programmed from the Palette: every pixel drawn
// in it shows its levels at once.
void show_palette_entry(int16_t index);

// Cell (c, r) of the shown block after it was painted: in the EditGrid and
// in its thumbnail, in the cell's colour.
void show_painted_cell(int16_t c, int16_t r);

// The ColourMarker under swatch k alone on its strip.
void show_colour_marker(int16_t k);

// The Row/Col readout in the StatusRow: cell (or place) `row`, `column`,
// counted from 1, or blanks when the pointer is off the EditGrid.
void show_readout(int row, int column);
void show_readout_blank();
