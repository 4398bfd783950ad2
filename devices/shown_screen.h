// The screen as the window last showed it, and what differs from it now.
//
// The surface's changed area is one bounding rectangle, and the polls redraw
// more than they change: a paint marks the cell, its thumbnail pixel and the
// pointer readout (printed again at every poll), so the rectangle spans a
// third of the screen while a few dozen pixels differ. Comparing with the
// copy of what is shown leaves only the tiles that differ to convert and push.
#pragma once

#include "devices/surface.h"

// Tiles of TileSize x TileSize screen pixels, compared row by row; a band is
// one row of tiles. A band gives each run of changed tiles as a rectangle, or
// one rectangle when it has more than MaxRunsPerBand runs.
constexpr int TileSize = 16;
constexpr int MaxRunsPerBand = 4;
constexpr int MaxChangedRects = ScreenHeight / TileSize * MaxRunsPerBand;

// The rectangles of `area` (on the screen, not empty) whose pixels differ
// from what is shown, into `rects` (room for MaxChangedRects); returns how
// many. Each lies inside `area`; vertically touching rectangles of the same
// columns are joined.
int shown_changes(PixelRect area, PixelRect* rects);

// The pixels of `r` (on the screen) are now shown as the surface has them.
void note_shown(PixelRect r);
