// The buttons before the left button's regions: the right button on a cell
// picks its colour, a left press with a modifier on a cell runs the tool of
// that modifier once per press; while the tiled preview stands, no press
// reaches the grid. While the board stands, a left press on it puts the
// current block on each place its drag crosses (with Shift: empties them),
// and the right button picks the block of a place.
#pragma once

#include <cstdint>

// True when the poll's pointer state was taken here (the poll then does
// nothing more with it).
bool run_pointer_tools(int16_t x, int16_t y);
