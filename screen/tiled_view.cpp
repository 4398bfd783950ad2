#include "screen/tiled_view.h"

#include "blocks/store.h"
#include "devices/display.h"
#include "screen/layout.h"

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
