// A small file read whole, such as the board's text beside a block file:
// the editor's other files next to its block files.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SmallFileRead : uint8_t {
    Read,          // the whole file is in `into`
    Missing,       // no file of that name
    NotAPlainFile, // a folder, device or the like
    TooLong,       // longer than `size` bytes (`into` holds the first `size`)
    Failed,        // it could not be opened or a read failed: errno says why
};

// Reads the file `path` (a name already found in the folder, such as
// name_in_folder gives) into `into` of `size` bytes; `length` says how many
// it holds. A named pipe is turned away as no plain file without waiting.
SmallFileRead read_small_file(const char* path, uint8_t* into, size_t size, size_t& length);
