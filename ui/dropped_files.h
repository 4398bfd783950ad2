// Files dropped on the window (or the page's canvas) while no prompt waits,
// one row of a table per kind of file:
// - a block file (14,496 bytes, any name): loaded as LOAD FILE loads it, in
//   its own folder, which the editor then works in; a name the editor cannot
//   type is offered as a copy under one it can (ui/copy_offer.h);
// - a PNG picture of one block or a sheet as tamsel-blk export writes it:
//   imported into the current block or all eight, each colour taken as the
//   palette's nearest entry (tamsel-blk import --nearest);
// - a palette file in any form tamsel-blk palette --set reads: its first 16
//   colours become the palette (a shorter one's fill the first entries);
// - anything else, or several files at once: a line in the PromptArea.
// Each change is one undo step.
#pragma once

#include "devices/input.h"

// Called by the poll: takes a drop that waits (devices/input.h) and does
// what it asks; true when there was one.
bool run_dropped_files();

// Does what a drop asks.
void open_dropped_files(const DroppedFiles& drop);

// The kinds of dropped file, told apart by their first bytes and length:
// a palette file is one of the others that reads as a palette.
enum class DroppedKind { BlockFile, Picture, Other };
DroppedKind dropped_kind(const unsigned char* bytes, unsigned long length);
