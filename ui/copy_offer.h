// A block file whose name the editor cannot type (opened on the command
// line, dropped on the window): the user is asked whether to open a copy of
// it under a name that fits, and the copy is made beside it with the careful
// save. The original is only ever read.
#pragma once

#include <cstddef>

#include "files/file_save.h"

constexpr size_t FittingNameSize = 13; // "NNNNNNNN.BLK" and its 0

// The name for a copy of `name` (a name in the current folder) that the
// editor can type and that no file of the current folder has in any case:
// the first 8 letters, digits or blanks of the name before its extension,
// in capitals ("forest-old.blk": FORESTOL.BLK; none of them: NONAME), and
// when that is taken, its end replaced by the smallest number from 1 that
// makes it free (FORESTO1.BLK ... FOREST10.BLK). False when none is free.
bool fitting_copy_name(const char* name, char out[FittingNameSize]);

// What came of making a copy.
struct CopyMade {
    int read_error = 0;            // errno when the original could not be read (then nothing was written)
    bool not_a_plain_file = false; // the original is a folder, a device or the like (nothing written)
    SaveResult saved;              // the block file's save, when the original was read
    bool board_found = false;      // a NAME.BRD stood beside the original
    int board_error = 0;           // errno when that board could not be read or saved (the blocks are copied)
    bool ok() const { return read_error == 0 && !not_a_plain_file && saved.replaced(); }
};

// Copies the block file `from` (in the current folder) to `to`: the bytes
// that LOAD FILE reads of it (the first 14,496, or all of a shorter file),
// and its board beside it (FROM.BRD, found as LOAD finds it) to TO.BRD as it
// is; each with the careful save.
CopyMade copy_block_file(const char* from, const char* to);

enum class CopyOffer {
    Made,      // the copy is made under `copy_name`, to be opened
    Cancelled, // the user said no; nothing was written
    Failed,    // the copy could not be made: `message` says what happened
    NoName,    // every fitting name is taken: `message` says so
};

// Asks (in a message box, or on the terminal when `on_terminal` or when no
// box can be shown) whether to open a copy of `name` under a fitting name,
// with the reason its own name does not do; makes it on "Open a copy as
// NAME.BLK". `message` gets one line for a failure: "NAME: what happened".
CopyOffer offer_copy(const char* name, bool on_terminal, char copy_name[FittingNameSize], char* message,
                     size_t message_size);
