// The block file's bytes: the eight blocks, then the 16 palette entries, as
// 16-bit little-endian values with no header, 14,496 bytes in all.
//
//   offset b * 1800 + c * 60 + r * 2   cell of block b, column c, row r
//   offset 14400 + 6i (+2, +4)         red (green, blue) level of entry i
//
// These work on the bank and palette they are handed, so that any program can
// read and write block files; the editor hands them its own store.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/store.h"

constexpr size_t BlockBankBytes = 14400;
constexpr size_t PaletteBytes = 96;
constexpr size_t BlockFileSize = BlockBankBytes + PaletteBytes;

// The file image of `bank` and `colours`.
void encode_block_image(const BlockBank& bank, const Palette& colours, uint8_t image[BlockFileSize]);

// Takes the first `length` bytes of a file image into `bank` and then
// `colours`, from their first byte on: whatever a short image lacks keeps its
// earlier content, down to the high byte of a half-read value, and bytes past
// the palette are ignored. Every value is taken as it is.
void decode_block_image(const uint8_t* image, size_t length, BlockBank& bank, Palette& colours);

// Brings every level of `colours` into 0..63 (the nearer end).
void clamp_palette_levels(Palette& colours);
