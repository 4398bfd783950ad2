// Sheets: the blocks laid out as one picture, each cell a square of
// `scale` × `scale` pixels. A sheet is one block (30 × 30 cells), or all
// eight in a row (blocks 1..8 from the left), a column (from the top) or a
// grid of four columns and two rows (1..4 above 5..8), with `gap` pixels
// between neighbouring blocks. Gap pixels belong to no cell.
#pragma once

#include <cstdint>
#include <string>

#include "blocks/store.h"

enum class SheetLayout { Row, Column, Grid };

struct SheetShape {
    int blocks;         // 1 or BlocksInBank
    SheetLayout layout; // where the eight go; no meaning for one block
    int scale;          // 1..MaxSheetScale
    int gap;            // 0..MaxSheetGap
};

constexpr int MaxSheetScale = 64;
constexpr int MaxSheetGap = 64;

uint32_t sheet_width(const SheetShape& shape);
uint32_t sheet_height(const SheetShape& shape);

// The text of a shape, e.g. "eight blocks in a row at scale 2 with a gap of 1".
std::string describe_sheet(const SheetShape& shape);

// Draws into `pixels` (sheet_width × sheet_height palette indices, row by
// row) the blocks of `bank`: block `first_block` (0..7) for a one-block
// sheet, all eight otherwise. Gap pixels are colour 0. A cell outside 0..15
// is drawn as colour 15, the way the editor shows it; the result is how many
// such cells there were.
int draw_sheet(const BlockBank& bank, const SheetShape& shape, int first_block, uint8_t* pixels);

// The shapes a picture of `width` × `height` pixels could be, in the order
// one block, row, column, grid; returns how many (at most 4).
int sheet_shapes_of_size(uint32_t width, uint32_t height, SheetShape shapes[4]);

// A few sizes near `width` × `height` that are sheets, as text for a message.
std::string sheet_sizes_near(uint32_t width, uint32_t height);

// The colour of a pixel for comparing and matching: 0xRRGGBB, or
// TransparentKey for any pixel whose alpha is below 128.
constexpr uint32_t TransparentKey = 0x1000000;
inline uint32_t pixel_key(const uint8_t* rgba) {
    return rgba[3] < 128 ? TransparentKey : uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

// A cell of a sheet: the position of its block in the sheet (0 for a
// one-block sheet), its column and its row.
struct SheetCell {
    int position, column, row;
};

// The top left pixel of a cell's square.
void sheet_cell_origin(const SheetShape& shape, const SheetCell& cell, uint32_t& x, uint32_t& y);

// Reads the colour of every cell of a picture (4 bytes a pixel, RGBA) of
// `shape`'s size into keys[position * CellsPerBlock + column * BlockSide + row],
// checking that every square is one colour. False, with `mixed` the first
// square that is not (in block, column, row order), when one is not.
bool read_sheet_cells(const uint8_t* rgba, const SheetShape& shape, uint32_t* keys, SheetCell& mixed);
