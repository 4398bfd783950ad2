// The tiled preview's picture: the shown block 3 x 3 times at 3 pixels a
// cell in the EditGrid, so that the seams between copies show.
#pragma once

// The EditGrid's area in black, then every cell of the shown block in each
// copy (the cells of colour 0 stay as the black left them). Neither hides
// nor shows the pointer.
void draw_tiled_preview();
