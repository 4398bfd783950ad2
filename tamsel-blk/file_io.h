// The program's files: block files and pictures read from a name or from
// standard input ("-"), and results written with the editor's own save or
// to standard output ("-").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "blocks/store.h"
#include "pictures/block_png.h"

// A block file as the editor reads it right after start-up: whatever the
// file lacks stays as the empty blocks and default palette; values are taken
// as they are (the commands decide about those out of range).
struct BlockFileContents {
    BlockBank bank;
    Palette colours;
    size_t length; // the file's length in bytes
};

// The most that is read of any input: a block file, a palette file. An
// input longer than this (a device such as /dev/zero, a pipe that never
// ends) is refused once this much has been read.
constexpr size_t InputLimit = 1 << 20;

// False when the file cannot be read as a block file, with `message` the
// whole message: "FILE: why", or, for a PNG picture, what makes a block file
// from it.
bool read_block_input(const std::string& name, BlockFileContents& contents, std::string& message);

// A block file for a command that uses it as the editor would: read with
// read_block_input, its levels then brought into 0..63. Reports the file
// that cannot be read (false) and, with `warn`, a length other than 14,496
// bytes and levels that were out of range.
bool read_block_input_for_use(const std::string& name, BlockFileContents& contents, bool warn = true);

// The whole of a small file (at most InputLimit bytes), such as a palette.
bool read_small_input(const std::string& name, std::string& bytes, std::string& error);

// A PNG picture from a file or standard input.
bool read_picture_input(const std::string& name, const PngLimits& limits, PngPicture& picture, std::string& error);

// Writes `bytes` to standard output for "-", and otherwise saves them under
// `name` with the editor's save: on failure the earlier file stays.
bool write_output(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);

// Writes `text` to standard output; when it cannot be written, says why
// ("standard output: cannot be written: No space left on device") and
// returns false.
bool write_standard_output(const std::string& text);

// The board beside a block file: NAME.BRD for NAME.BLK (NAME.blk, or NAME
// without .BLK) in the same folder, found as the editor finds a typed name:
// the name itself where it exists, else the first name in that folder (in
// byte order) that equals it ignoring the case of ASCII letters. Empty when
// there is none.
std::string board_file_beside(const std::string& block_file);

// A board's file read and parsed: Unreadable with `what` the reason ("cannot
// be read: ..."), NotABoard with `what` its problem ("line 3 has 9 places,
// not 10"); `into` changes only when it was Read.
enum class BoardInput : uint8_t { Read, Unreadable, NotABoard };
BoardInput read_board_input(const std::string& name, Board& into, std::string& what);

// The last part of a path: the name without its folders (on Windows also
// after a `\` or a drive's `:`).
std::string base_name(const std::string& path);

// The file image of a bank and palette.
std::vector<uint8_t> block_file_bytes(const BlockBank& bank, const Palette& colours);
