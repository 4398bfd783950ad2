// The tiled preview, shown while T is held: the shown block 3 x 3 times at
// 3 pixels a cell in the EditGrid, so that the seams between copies show.
#pragma once

// T pressed: the preview replaces the grid (a key repeat changes nothing).
void show_tiled_preview();
// T released: the grid (or the board) is drawn again as it was.
void end_tiled_preview();
