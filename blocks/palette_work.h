// Work on the palette as a whole: two entries swapped with the cells that use
// them, an entry's levels copied to another, and a ramp between two entries.
// Each is a pure function of what it is handed and returns whether anything
// changed, so that a caller records an undo step (or writes a file) only for
// a real change. The editor and tamsel-blk both call these, so that the two
// give the same result on the same file.
//
// Entries are 0..15 as on the ColourBar; any other number changes nothing.
#pragma once

#include "blocks/store.h"

// Entries a and b change places, and every cell of the bank that held a
// holds b and the reverse, so that the picture looks as before while the
// indices change. A cell outside 0..15 (only a foreign file has one) keeps
// its value, which is drawn in entry 15 whatever that holds. The board holds block
// numbers, not colours, and needs no change.
bool swap_entries(BlockBank& bank, Palette& colours, int a, int b);

// Whether `after` is `before` with exactly two entries of different levels
// changed places (as a swap leaves it, or its undo), and which: a < b.
bool entries_swapped(const Palette& before, const Palette& after, int& a, int& b);

// Entry `to` takes the three levels of entry `from`.
bool copy_entry(Palette& colours, int from, int to);

// The entries strictly between a and b take the levels on the straight line
// from a's levels to b's, each rounded to the nearest level (a half up); a
// and b stay. Either order gives the same result.
bool ramp_entries(Palette& colours, int a, int b);
