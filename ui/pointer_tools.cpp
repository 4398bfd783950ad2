#include "ui/pointer_tools.h"

#include "blocks/store.h"
#include "devices/input.h"
#include "screen/layout.h"
#include "ui/board_commands.h"
#include "ui/edit_commands.h"
#include "ui/picks.h"
#include "ui/shape_tools.h"
#include "ui/tiled_preview.h"
#include "ui/tool_state.h"

namespace {

// The view a row's tool works in: its column and row are a grid cell's, or
// a board place's.
enum class ToolView : uint8_t { Grid, Board };

// A left press on the EditGrid's area in the row's view with exactly these
// modifiers held runs the row's tool there: once per press, or, for a tool
// that drags, on each place the drag crosses until the release.
struct PointerToolRow {
    ToolView view;
    int16_t modifiers;
    PlaceTool on_press;
    bool drags;
};

constexpr PointerToolRow pointer_tool_rows[] = {
    {ToolView::Grid, ModifierShift, fill_shown_from, false},
    {ToolView::Grid, ModifierCtrl, replace_shown_colour_at, false},
    {ToolView::Board, 0, put_current_block_at, true},
    {ToolView::Board, ModifierShift, empty_place_at, true},
};

} // namespace

bool run_pointer_tools(int16_t x, int16_t y) {
    bool left = mouse_left_pressed() != 0;
    bool press = left && !edit_tools.left_held;
    edit_tools.left_held = left;
    if (!left) {
        edit_tools.press_for_tool = false;
        end_board_drag();
        end_shape();
    }
    bool on_area = GridCellArea.contains(x, y);
    // T held: the preview is only looked at. Standing (Shift+T): the grid's
    // tools work in it, on the cell of whichever copy the pointer is over.
    bool looked_at = edit_tools.preview_shown && !edit_tools.preview_standing;
    bool in_preview = edit_tools.preview_standing;
    bool on_board = board_tools.shown && !edit_tools.preview_shown;
    ToolView view = on_board ? ToolView::Board : ToolView::Grid;
    int16_t pitch = on_board ? BoardPlaceSize : GridPitch;
    int16_t c = int16_t(x / pitch), r = int16_t(y / pitch);
    bool on_cell = in_preview ? preview_cell_under(x, y, c, r) : on_area;

    // A menu command redraws the grid: the standing preview goes first.
    if (press && in_preview && MenuButtons.contains(x, y)) end_standing_preview();

    if (press && looked_at) {
        // The preview is only looked at: a press anywhere waits for the release.
        edit_tools.press_for_tool = true;
    } else if (press && on_area && view == ToolView::Grid && shape_key_held()) {
        edit_tools.press_for_tool = true;
        if (on_cell) start_shape(c, r, mouse_modifiers());
    } else if (press && on_area && (on_board || mouse_modifiers() != 0)) {
        // Any modifier makes the press a tool's, even one no row takes; on
        // the board every press is.
        edit_tools.press_for_tool = true;
        for (const PointerToolRow& row : pointer_tool_rows)
            if (on_cell && row.view == view && mouse_modifiers() == row.modifiers) {
                if (row.drags)
                    start_board_drag(row.on_press, c, r);
                else
                    row.on_press(c, r);
                break;
            }
    } else if (left && edit_tools.press_for_tool && !press) {
        if (on_cell) continue_shape(c, r);
        // Under the preview (T pressed during the drag) no place is crossed.
        bool crossing = on_area && !edit_tools.preview_shown;
        continue_board_drag(crossing ? c : int16_t(-1), crossing ? r : int16_t(-1));
    }
    // The rest of a tool's press does nothing, wherever it goes; a press
    // from elsewhere paints nothing over the board.
    if (left && edit_tools.press_for_tool) return true;
    if (left && in_preview && on_area) {
        if (on_cell) paint_preview_cell(c, r);
        return true;
    }
    if (left) return on_board && on_area;

    // The right button counts while the left one is up: held over the grid
    // (or the standing preview) it keeps picking the colour under it, as the
    // left one does on the ColourBar; over the board, the block under it.
    if (mouse_right_pressed() && on_area && !looked_at) {
        if (on_board)
            pick_block_at_place(c, r);
        else if (on_cell)
            pick_colour(block_cell(editor.current_block, c, r));
        return true;
    }
    return false;
}
