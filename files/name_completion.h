// Tab in the file-name prompt: the names of the block files in the current
// folder that begin with what was typed, for the prompt to go through.
#pragma once

#include <cstddef>

// The stems (names without .BLK, in capitals as the editor types them) of
// the block files (plain files) in the current folder whose names the editor could type
// and that begin with `start` (ignoring case), in name order, each once;
// the `nth` of them (0 the first, counting on round again past the last)
// into `stem` (9 bytes). False when none begins with `start`.
bool nth_block_name_starting_with(const char* start, int nth, char* stem, size_t size);
