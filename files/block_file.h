// The editor's block files: the store saved to and loaded from a file named
// in the current folder. The bytes are those of files/block_image.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/block_image.h"
#include "files/file_save.h"

// Reads up to 14,496 bytes of a block file image from fd; `length` says how
// many it got (fewer only at the end of the file or on a read error). False
// when a read failed (errno says why), true when it read to the end of the
// file or 14,496 bytes.
bool read_block_image(int fd, uint8_t image[BlockFileSize], size_t& length);

// Reads a block file image from fd into the store, as far as the file goes,
// with the palette levels then brought into 0..63. A read that fails leaves
// the store as it was and returns false (errno says why).
bool read_block_file(int fd);

// The file names below are names in the current folder as the user typed
// them; where no file has exactly that name, the first file (in byte order
// of names) whose name differs only in the case of its letters is the one
// meant, and it keeps its own name.

// Saves the store to `file_name` (see files/file_save.h: the earlier file is
// never lost). The result is false when it could not be saved, and says why.
SaveResult save_block_file(const char* file_name);

// Loads `file_name` into the store; false, with the store as it was, when
// it cannot be opened as a plain file or a read of it fails.
bool load_block_file(const char* file_name);

// Whether the editor's own prompt could have typed `name` (no folder part):
// 1 to 8 letters, digits or blanks, then ".BLK", letters in either case.
bool fits_editor_name(const char* name);

// Closes a block file that is still open (only ever one, and normally none).
void close_open_block_files();
