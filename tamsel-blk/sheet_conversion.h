// Block files to sheets and back, in memory: what export and import do
// between reading their input and writing their output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "blocks/store.h"
#include "pictures/block_png.h"
#include "pictures/block_sheet.h"
#include "pictures/dithering.h"

// The PNG of a sheet: palette colours are the levels as 8-bit values, with an
// sBIT chunk of 6 bits. `cells_out_of_range` says how many cells were drawn
// as colour 15 because they were outside 0..15.
bool encode_sheet_png(const BlockBank& bank, const Palette& colours, const SheetShape& shape, int first_block,
                      std::vector<uint8_t>& png, int& cells_out_of_range, std::string& error);

// The board as a picture, `scale` pixels a cell side: place (i, j) is its
// block at (30i, 30j) * scale, an empty place colour 0, a cell outside 0..15
// colour 15 as the editor shows it. `pixels` gets palette indices, row by row,
// (300 * scale)^2 of them; returns how many cells were drawn as 15.
constexpr int BoardPictureSide = BoardSide * BlockSide; // pixels at scale 1
constexpr int MaxBoardScale = 16;
int draw_board_picture(const BlockBank& bank, const Board& layout, int scale, std::vector<uint8_t>& pixels);

// The PNG of a board, as encode_sheet_png makes a sheet's.
bool encode_board_png(const BlockBank& bank, const Palette& colours, const Board& layout, int scale,
                      std::vector<uint8_t>& png, int& cells_out_of_range, std::string& error);

enum class PaletteSource {
    Keep,  // the palette of the file imported into
    Image, // the picture's own colours
};

struct ImportChoices {
    int block = -1; // 0..7: only this block (or: where one block goes); -1: all
    PaletteSource palette = PaletteSource::Keep;
    bool nearest = false; // a colour not in the palette takes the nearest entry
    int transparent = -1; // 0..15: the entry transparent pixels become; -1: refused
    // With `nearest`: how the cells of colours not in the palette take their
    // entries (None: each its nearest).
    Dithering dither = Dithering::None;
};

struct ImportResult {
    SheetShape shape = {};
    bool imported[BlocksInBank] = {}; // the blocks that were replaced
    bool by_index = false;            // taken by palette index (the picture's palette is the file's)
    int nearest_cells = 0;            // cells that took the nearest entry, or were dithered
    int picture_colours = 0;          // colours taken from the picture (PaletteSource::Image)
    std::vector<std::string> notices; // what the user should know, e.g. entries of the same colour
    std::string error;                // why nothing was imported
};

// Imports `picture` into `bank` and `colours`, which hold the file imported
// into (or empty blocks and the default palette). On failure both are left
// as they were and result.error says why.
bool import_picture(const PngPicture& picture, const ImportChoices& choices, BlockBank& bank, Palette& colours,
                    ImportResult& result);
