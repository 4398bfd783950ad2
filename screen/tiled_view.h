// The tiled preview's picture: the shown block tiled in the EditGrid at one
// of the PreviewScales, so that the seams between copies show.
#pragma once

#include <cstdint>

#include "blocks/store.h"
#include "screen/layout.h"

// The EditGrid's area in black, then every cell of the shown block in each
// copy (the cells of colour 0 stay as the black left them). Neither hides
// nor shows the pointer, nor do the others here.
void draw_tiled_preview(const PreviewScale& scale);

// The cells of the shown block that differ from `before`, drawn in every
// copy of the preview and in the block's thumbnail: a change of a few cells
// redraws a few cells.
void show_preview_changed_cells(const PreviewScale& scale, const Block& before);

// The cell (column c, row r) of the block under the screen position (x, y)
// in whichever copy of the preview holds it; false off the copies.
bool preview_cell_at(const PreviewScale& scale, int16_t x, int16_t y, int16_t& c, int16_t& r);
