/*
 * Draws the current block as a square of repeated copies, updates just the cells that differ from
 * an earlier state, and maps a pixel back to a block cell. All three share the copy's side, 30
 * cells times the cell size, so drawing and picking agree at either scale.
 */
#include "screen/tiled_view.h"

#include "blocks/store.h"
#include "devices/display.h"
#include "screen/layout.h"

namespace {

int16_t copy_side(const PreviewScale& scale) { return int16_t(BlockSide * scale.cell_size); }

// Cell (c, r) in colour `colour` in every copy.
void draw_preview_cell(const PreviewScale& scale, int c, int r, int16_t colour) {
    set_colour(colour);
    for (int i = 0; i < scale.copies; ++i)
        for (int j = 0; j < scale.copies; ++j) {
            // At 3 pixels a cell a copy is 90 wide, so column 2 of the second copy starts at 90 +
            // 6 = 96.
            int16_t x = int16_t(copy_side(scale) * i + scale.cell_size * c);
            int16_t y = int16_t(copy_side(scale) * j + scale.cell_size * r);
            fill_rect({x, y, int16_t(x + scale.cell_size - 1), int16_t(y + scale.cell_size - 1)});
        }
}

} // namespace

void draw_tiled_preview(const PreviewScale& scale) {
    set_colour(Black);
    fill_rect(EditGridArea);
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            int16_t colour = block_cell(editor.current_block, c, r);
            // The area is already black, so black cells need no drawing.
            if (colour != Black) draw_preview_cell(scale, c, r, colour);
        }
}

void show_preview_changed_cells(const PreviewScale& scale, const Block& before) {
    int16_t b = editor.current_block;
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            int16_t colour = block_cell(b, c, r);
            if (colour == before.cells[BlockSide * c + r]) continue;
            draw_preview_cell(scale, c, r, colour);
            // The thumbnail's pixel takes the colour draw_preview_cell has just set, so it must
            // follow that call.
            set_pixel(int16_t(ThumbnailLeft + c), int16_t(ThumbnailTop + BlockFramePitch * b + r));
        }
}

bool preview_cell_at(const PreviewScale& scale, int16_t x, int16_t y, int16_t& c, int16_t& r) {
    int16_t side = copy_side(scale), extent = int16_t(side * scale.copies);
    if (x < 0 || y < 0 || x >= extent || y >= extent) return false;
    // At 3 pixels a cell, x = 100 gives 100 % 90 = 10, then 10 / 3 = column 3. Outside the copies
    // c and r keep their old values.
    c = int16_t(x % side / scale.cell_size);
    r = int16_t(y % side / scale.cell_size);
    return true;
}
