// The left button's actions on the EditGrid, the ColourBar and the
// BlockColumn: what the poll runs for a press there, and what the tools
// reuse (the right button picks as a click on the swatch would).
#pragma once

#include <cstdint>

// Cell (column c, row r) of the current block painted in current_colour,
// in the grid and in its thumbnail.
void paint_cell(int16_t c, int16_t r);
// Colour k becomes current_colour: the ColourMarker moves under its swatch
// and the levels show its entry. Nothing when it already is.
void pick_colour(int16_t k);
// The block whose thumbnail frame holds y becomes current_block and is shown
// (while the board stands: its marker and number only).
void pick_block(int16_t y);
