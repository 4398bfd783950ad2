#include "ui/picks.h"

#include "blocks/store.h"
#include "screen/layout.h"
#include "screen/level_bars.h"
#include "screen/pointer.h"
#include "screen/tiled_view.h"
#include "screen/views.h"
#include "ui/tool_state.h"

void paint_cell(int16_t c, int16_t r) {
    hide_pointer();
    block_cell(editor.current_block, c, r) = editor.current_colour;
    show_painted_cell(c, r);
    show_pointer();
}

void pick_colour(int16_t k) {
    if (k == editor.current_colour) return;
    editor.current_colour = k;
    hide_pointer();
    show_colour_marker(k);
    palette_tools.marker_shown = true;
    show_pointer();
    show_colour_levels();
}

void pick_block(int16_t y) {
    hide_pointer();
    int16_t old_block = editor.current_block;
    editor.current_block = int16_t((y - ThumbnailTop) / BlockFramePitch);
    // Over the board (or under the standing preview) the grid is not there
    // to show the block in; the preview shows the new block instead.
    if (editor.current_block != old_block) {
        if (board_tools.shown || edit_tools.preview_shown)
            show_block_choice(editor.current_block);
        else
            show_block(editor.current_block);
        if (edit_tools.preview_shown) draw_tiled_preview(shown_preview_scale());
    }
    show_pointer();
}
