/*
 * Switches the EditGrid between its usual view and the tiled preview. preview_shown tells that the
 * preview is up, preview_standing that it outlasts the key's release, and t_held makes key repeats
 * do nothing until end_tiled_preview clears it. lift_tiled_preview and redraw_tiled_preview touch
 * the screen but not these flags, so a redraw of the grid can go between them.
 */
#include "ui/tiled_preview.h"

#include "blocks/store.h"
#include "screen/pointer.h"
#include "screen/tiled_view.h"
#include "screen/views.h"
#include "ui/board_commands.h"
#include "ui/tool_state.h"

namespace {

void put_up() {
    PointerHidden hidden;
    draw_tiled_preview(shown_preview_scale());
}

void take_down() {
    PointerHidden hidden;
    // The lines and the cells (or the board) cover the whole EditGrid again.
    draw_grid_lines();
    show_edit_area();
}

void end_preview() {
    edit_tools.preview_shown = edit_tools.preview_standing = false;
    take_down();
}

} // namespace

void show_tiled_preview() {
    if (edit_tools.t_held) return;
    edit_tools.t_held = true;
    if (edit_tools.preview_standing) {
        // t_held stays true, so a repeat of this same press does not put the preview up again.
        end_preview();
        return;
    }
    if (edit_tools.preview_shown) return;
    edit_tools.preview_shown = true;
    put_up();
}

void end_tiled_preview() {
    edit_tools.t_held = false;
    // After a press that took the preview away, preview_shown is already false and the release
    // draws nothing.
    if (!edit_tools.preview_shown || edit_tools.preview_standing) return;
    end_preview();
}

void toggle_standing_preview() {
    if (edit_tools.t_held) return;
    edit_tools.t_held = true;
    if (edit_tools.preview_shown) {
        end_preview();
        return;
    }
    edit_tools.preview_shown = edit_tools.preview_standing = true;
    put_up();
}

void end_standing_preview() {
    if (edit_tools.preview_standing) end_preview();
}

void switch_preview_scale() {
    if (!edit_tools.preview_standing) return;
    edit_tools.preview_scale = (edit_tools.preview_scale + 1) % PreviewScaleCount;
    put_up();
}

void lift_tiled_preview() {
    if (edit_tools.preview_shown) take_down();
}

void redraw_tiled_preview() {
    if (edit_tools.preview_shown) put_up();
}

bool preview_cell_under(int16_t x, int16_t y, int16_t& c, int16_t& r) {
    // With no standing preview the test stops early and c and r stay unwritten.
    return edit_tools.preview_standing && preview_cell_at(shown_preview_scale(), x, y, c, r);
}

void paint_preview_cell(int16_t c, int16_t r) {
    int16_t& cell = block_cell(editor.current_block, c, r);
    if (cell == editor.current_colour) return;
    // Copied before the cell is written, to give the redraw the earlier cells to compare with.
    Block before = block_bank.blocks[editor.current_block];
    cell = editor.current_colour;
    PointerHidden hidden;
    show_preview_changed_cells(shown_preview_scale(), before);
}
