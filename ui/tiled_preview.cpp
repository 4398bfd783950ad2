#include "ui/tiled_preview.h"

#include "screen/pointer.h"
#include "screen/tiled_view.h"
#include "screen/views.h"
#include "ui/board_commands.h"
#include "ui/tool_state.h"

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
