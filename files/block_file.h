// The block file: the eight blocks, then the 16 palette entries, as 16-bit
// little-endian values with no header: 14,496 bytes.
//
//   offset b * 1800 + c * 60 + r * 2   cell of block b, column c, row r
//   offset 14400 + 6i (+2, +4)         red (green, blue) level of entry i
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr size_t BlockBankBytes = 14400;
constexpr size_t PaletteBytes = 96;
constexpr size_t BlockFileSize = BlockBankBytes + PaletteBytes;

// The file image of the current BlockBank and Palette.
void encode_block_file(uint8_t image[BlockFileSize]);

// Takes the first `length` bytes of a file image into the BlockBank and then
// the Palette, from their first byte on: whatever a short image lacks keeps
// its earlier content, down to the high byte of a half-read value, and bytes
// past the palette are ignored. Cells are taken as they are; palette levels
// are then clamped into 0..63.
void decode_block_file(const uint8_t* image, size_t length);

// Writes the whole image to fd, checking every write. False on any failure.
bool write_block_file(int fd);

// Reads the image (up to 14,496 bytes) from fd into the store.
void read_block_file(int fd);

// Saves to `file_name` in the current folder without ever losing the earlier
// file: the image goes to a new temporary file beside it, is flushed to disk
// and then renamed over the name, keeping the replaced file's permission
// bits. On any failure the temporary file is removed, an earlier file of
// that name is left exactly as it was, and the result is false.
bool save_block_file(const char* file_name);

// Loads `file_name`; false when it cannot be opened as a file.
bool load_block_file(const char* file_name);

// Closes a block file that is still open (only ever one, and normally none).
void close_open_block_files();

// The write that saving uses; tests replace it to inject failures.
using BlockFileWriter = ssize_t (*)(int fd, const void* data, size_t length);
void set_block_file_writer(BlockFileWriter writer); // nullptr: the real write
