#include "ui/tiled_preview.h"

#include "blocks/store.h"
#include "devices/display.h"
#include "screen/layout.h"
#include "screen/pointer.h"
#include "screen/views.h"
#include "ui/board_commands.h"
#include "ui/tool_state.h"

void draw_tiled_preview() {
    set_colour(Black);
    fill_rect(EditGridArea);
    const int16_t copy_size = BlockSide * PreviewCellSize;
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            int16_t colour = block_cell(editor.current_block, c, r);
            if (colour == Black) continue;
            set_colour(colour);
            for (int i = 0; i < PreviewCopies; ++i)
                for (int j = 0; j < PreviewCopies; ++j) {
                    int16_t x = int16_t(copy_size * i + PreviewCellSize * c);
                    int16_t y = int16_t(copy_size * j + PreviewCellSize * r);
                    fill_rect({x, y, int16_t(x + PreviewCellSize - 1), int16_t(y + PreviewCellSize - 1)});
                }
        }
}

void show_tiled_preview() {
    if (edit_tools.preview_shown) return;
    edit_tools.preview_shown = true;
    hide_pointer();
    draw_tiled_preview();
    show_pointer();
}

void end_tiled_preview() {
    if (!edit_tools.preview_shown) return;
    edit_tools.preview_shown = false;
    hide_pointer();
    // The lines and the cells (or the board) cover the whole EditGrid again.
    draw_grid_lines();
    show_edit_area();
    show_pointer();
}
