#include "pictures/block_sheet.h"

#include <algorithm>

static constexpr int GridColumns = 4;

uint32_t sheet_width(const SheetShape& s) {
    uint32_t block = uint32_t(BlockSide * s.scale);
    if (s.blocks == 1) return block;
    switch (s.layout) {
    case SheetLayout::Row: return BlocksInBank * block + (BlocksInBank - 1) * uint32_t(s.gap);
    case SheetLayout::Column: return block;
    case SheetLayout::Grid: break;
    }
    return GridColumns * block + (GridColumns - 1) * uint32_t(s.gap);
}

uint32_t sheet_height(const SheetShape& s) {
    uint32_t block = uint32_t(BlockSide * s.scale);
    if (s.blocks == 1) return block;
    switch (s.layout) {
    case SheetLayout::Row: return block;
    case SheetLayout::Column: return BlocksInBank * block + (BlocksInBank - 1) * uint32_t(s.gap);
    case SheetLayout::Grid: break;
    }
    constexpr int rows = BlocksInBank / GridColumns;
    return rows * block + (rows - 1) * uint32_t(s.gap);
}

// The top left pixel of the block at `position` in the sheet.
static void block_origin(const SheetShape& s, int position, uint32_t& x, uint32_t& y) {
    uint32_t step = uint32_t(BlockSide * s.scale + s.gap);
    x = y = 0;
    if (s.blocks == 1) return;
    switch (s.layout) {
    case SheetLayout::Row: x = uint32_t(position) * step; break;
    case SheetLayout::Column: y = uint32_t(position) * step; break;
    case SheetLayout::Grid:
        x = uint32_t(position % GridColumns) * step;
        y = uint32_t(position / GridColumns) * step;
        break;
    }
}

std::string describe_sheet(const SheetShape& s) {
    std::string text;
    if (s.blocks == 1) {
        text = "one block";
    } else {
        text = s.layout == SheetLayout::Row      ? "eight blocks in a row"
               : s.layout == SheetLayout::Column ? "eight blocks in a column"
                                                 : "eight blocks in a grid";
    }
    text += " at scale " + std::to_string(s.scale);
    if (s.blocks > 1 && s.gap > 0) text += " with a gap of " + std::to_string(s.gap);
    return text;
}

int draw_sheet(const BlockBank& bank, const SheetShape& s, int first_block, uint8_t* pixels) {
    uint32_t width = sheet_width(s);
    std::fill(pixels, pixels + size_t(width) * sheet_height(s), uint8_t(0));
    int out_of_range = 0;
    for (int position = 0; position < s.blocks; ++position) {
        const Block& block = bank.blocks[s.blocks == 1 ? first_block : position];
        uint32_t ox, oy;
        block_origin(s, position, ox, oy);
        for (int r = 0; r < BlockSide; ++r) {
            uint8_t* line = pixels + size_t(oy + uint32_t(r * s.scale)) * width + ox;
            for (int c = 0; c < BlockSide; ++c) {
                int16_t value = block.cells[BlockSide * c + r];
                if (value < 0 || value >= PaletteEntries) {
                    value = PaletteEntries - 1;
                    ++out_of_range;
                }
                std::fill(line + c * s.scale, line + (c + 1) * s.scale, uint8_t(value));
            }
            for (int copy = 1; copy < s.scale; ++copy)
                std::copy(line, line + BlockSide * s.scale, line + size_t(copy) * width);
        }
    }
    return out_of_range;
}

int sheet_shapes_of_size(uint32_t width, uint32_t height, SheetShape shapes[4]) {
    int found = 0;
    auto add = [&](int blocks, SheetLayout layout, int64_t scale, int64_t gap) {
        if (scale < 1 || scale > MaxSheetScale || gap < 0 || gap > MaxSheetGap) return;
        SheetShape s = {blocks, layout, int(scale), int(gap)};
        if (sheet_width(s) == width && sheet_height(s) == height) shapes[found++] = s;
    };
    int64_t w = width, h = height, side = BlockSide;
    if (w == h && w % side == 0) add(1, SheetLayout::Row, w / side, 0);
    if (h % side == 0) {
        int64_t scale = h / side, rest = w - BlocksInBank * side * scale;
        if (rest >= 0 && rest % (BlocksInBank - 1) == 0)
            add(BlocksInBank, SheetLayout::Row, scale, rest / (BlocksInBank - 1));
    }
    if (w % side == 0) {
        int64_t scale = w / side, rest = h - BlocksInBank * side * scale;
        if (rest >= 0 && rest % (BlocksInBank - 1) == 0)
            add(BlocksInBank, SheetLayout::Column, scale, rest / (BlocksInBank - 1));
    }
    // A grid is 120s + 3g wide and 60s + g high, so 3h - w = 60s.
    int64_t grid = 3 * h - w;
    if (grid > 0 && grid % (2 * side) == 0) {
        int64_t scale = grid / (2 * side);
        add(BlocksInBank, SheetLayout::Grid, scale, h - 2 * side * scale);
    }
    return found;
}

std::string sheet_sizes_near(uint32_t width, uint32_t height) {
    auto sizes = [](int blocks, SheetLayout layout, uint32_t along, uint32_t per_scale) {
        int low = std::clamp(int(along / per_scale), 1, MaxSheetScale);
        int high = std::clamp(int((along + per_scale - 1) / per_scale), 1, MaxSheetScale);
        auto size_at = [&](int scale) {
            SheetShape s = {blocks, layout, scale, 0};
            return std::to_string(sheet_width(s)) + " x " + std::to_string(sheet_height(s));
        };
        std::string text = size_at(low);
        if (high != low) text += " or " + size_at(high);
        return text;
    };
    uint32_t side = BlockSide;
    return "one block " + sizes(1, SheetLayout::Row, std::max(width, height), side) + ", a row " +
           sizes(BlocksInBank, SheetLayout::Row, height, side) + ", a column " +
           sizes(BlocksInBank, SheetLayout::Column, width, side) + ", a grid " +
           sizes(BlocksInBank, SheetLayout::Grid, height, 2 * side) +
           " (a gap of G pixels adds 7G to a row's width or a column's height, 3G to a grid's width and G to its "
           "height)";
}

void sheet_cell_origin(const SheetShape& s, const SheetCell& cell, uint32_t& x, uint32_t& y) {
    block_origin(s, cell.position, x, y);
    x += uint32_t(cell.column * s.scale);
    y += uint32_t(cell.row * s.scale);
}

bool read_sheet_cells(const uint8_t* rgba, const SheetShape& s, uint32_t* keys, SheetCell& mixed) {
    size_t width = sheet_width(s);
    for (int position = 0; position < s.blocks; ++position) {
        uint32_t ox, oy;
        block_origin(s, position, ox, oy);
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) {
                size_t x0 = ox + size_t(c * s.scale), y0 = oy + size_t(r * s.scale);
                uint32_t key = pixel_key(rgba + 4 * (y0 * width + x0));
                for (int dy = 0; dy < s.scale; ++dy) {
                    const uint8_t* line = rgba + 4 * ((y0 + size_t(dy)) * width + x0);
                    for (int dx = 0; dx < s.scale; ++dx)
                        if (pixel_key(line + 4 * dx) != key) {
                            mixed = {position, c, r};
                            return false;
                        }
                }
                keys[size_t(position) * CellsPerBlock + size_t(c) * BlockSide + size_t(r)] = key;
            }
    }
    return true;
}
