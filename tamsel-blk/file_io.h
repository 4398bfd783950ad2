// The program's files: block files and pictures read from a name or from
// standard input ("-"), and results written with the editor's own save or
// to standard output ("-").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "blocks/store.h"
#include "files/block_png.h"

// A block file as the editor reads it right after start-up: whatever the
// file lacks stays as the empty blocks and default palette; values are taken
// as they are (the commands decide about those out of range).
struct BlockFileContents {
    BlockBank bank;
    Palette colours;
    size_t length; // the file's length in bytes
};

// False, with `error` set, when the file cannot be read.
bool read_block_input(const std::string& name, BlockFileContents& contents, std::string& error);

// A block file for a command that uses it as the editor would: read with
// read_block_input, its levels then brought into 0..63. Reports the file
// that cannot be read (false) and, with `warn`, a length other than 14,496
// bytes and levels that were out of range.
bool read_block_input_for_use(const std::string& name, BlockFileContents& contents, bool warn = true);

// The whole of a small text file (at most `limit` bytes).
bool read_text_input(const std::string& name, size_t limit, std::string& text, std::string& error);

// A PNG picture from a file or standard input.
bool read_picture_input(const std::string& name, const PngLimits& limits, PngPicture& picture, std::string& error);

// Writes `bytes` to standard output for "-", and otherwise saves them under
// `name` with the editor's save: on failure the earlier file stays.
bool write_output(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);

// The file image of a bank and palette.
std::vector<uint8_t> block_file_bytes(const BlockBank& bank, const Palette& colours);
