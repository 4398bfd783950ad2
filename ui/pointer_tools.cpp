#include "ui/pointer_tools.h"

#include "blocks/store.h"
#include "devices/input.h"
#include "screen/layout.h"
#include "ui/board_commands.h"
#include "ui/edit_commands.h"
#include "ui/picks.h"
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
    }
    bool on_area = GridCellArea.contains(x, y);
    bool on_board = board_tools.shown;
    ToolView view = on_board ? ToolView::Board : ToolView::Grid;
    int16_t pitch = on_board ? BoardPlaceSize : GridPitch;
    int16_t c = int16_t(x / pitch), r = int16_t(y / pitch);

    if (press && edit_tools.preview_shown) {
        // The preview is only looked at: a press anywhere waits for the release.
        edit_tools.press_for_tool = true;
    } else if (press && on_area && (on_board || mouse_modifiers() != 0)) {
        // Any modifier makes the press a tool's, even one no row takes; on
        // the board every press is.
        edit_tools.press_for_tool = true;
        for (const PointerToolRow& row : pointer_tool_rows)
            if (row.view == view && mouse_modifiers() == row.modifiers) {
                if (row.drags)
                    start_board_drag(row.on_press, c, r);
                else
                    row.on_press(c, r);
                break;
            }
    } else if (left && edit_tools.press_for_tool && !press) {
        // Under the preview (T pressed during the drag) no place is crossed.
        bool crossing = on_area && !edit_tools.preview_shown;
        continue_board_drag(crossing ? c : int16_t(-1), crossing ? r : int16_t(-1));
    }
    // The rest of a tool's press does nothing, wherever it goes; a press
    // from elsewhere paints nothing over the board.
    if (left && edit_tools.press_for_tool) return true;
    if (left) return on_board && on_area;

    // The right button counts while the left one is up: held over the grid
    // it keeps picking the colour under it, as the left one does on the
    // ColourBar; over the board, the block under it.
    if (mouse_right_pressed() && on_area && !edit_tools.preview_shown) {
        if (on_board)
            pick_block_at_place(c, r);
        else
            pick_colour(block_cell(editor.current_block, c, r));
        return true;
    }
    return false;
}
