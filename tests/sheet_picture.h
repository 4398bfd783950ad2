// A picture of a sheet drawn cell by cell, for the tests of bringing
// pictures in (the import, its dithering).
#pragma once

#include <array>
#include <cstdint>

#include "blocks/store.h"
#include "tamsel-blk/sheet_conversion.h"

// An RGB(A) picture of one shape with every cell drawn by `cell_colour`.
template <typename CellColour>
inline PngPicture rgb_picture(const SheetShape& shape, CellColour cell_colour) {
    PngPicture p;
    p.width = sheet_width(shape);
    p.height = sheet_height(shape);
    p.rgba.assign(size_t(p.width) * p.height * 4, 0);
    for (int position = 0; position < shape.blocks; ++position)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r) {
                uint32_t x0, y0;
                sheet_cell_origin(shape, {position, c, r}, x0, y0);
                std::array<uint8_t, 4> rgba = cell_colour(position, c, r);
                for (int dy = 0; dy < shape.scale; ++dy)
                    for (int dx = 0; dx < shape.scale; ++dx)
                        for (int k = 0; k < 4; ++k) p.rgba[4 * ((y0 + dy) * p.width + x0 + dx) + k] = rgba[k];
            }
    return p;
}
