#include "ui/pointer_tools.h"

#include "blocks/store.h"
#include "devices/input.h"
#include "screen/layout.h"
#include "ui/edit_commands.h"
#include "ui/picks.h"
#include "ui/tool_state.h"

namespace {

// A left press on a cell of the EditGrid with these modifiers held runs the
// row's tool on that cell, once per press.
struct PointerToolRow {
    int16_t modifiers;
    void (*on_press)(int16_t c, int16_t r);
};

constexpr PointerToolRow pointer_tool_rows[] = {
    {ModifierShift, fill_shown_from},
    {ModifierCtrl, replace_shown_colour_at},
};

} // namespace

bool run_pointer_tools(int16_t x, int16_t y) {
    bool left = mouse_left_pressed() != 0;
    bool press = left && !edit_tools.left_held;
    edit_tools.left_held = left;
    if (!left) edit_tools.press_for_tool = false;
    bool on_cell = GridCellArea.contains(x, y);
    int16_t c = int16_t(x / GridPitch), r = int16_t(y / GridPitch);

    if (press && edit_tools.preview_shown) {
        // The preview is only looked at: a press anywhere waits for the release.
        edit_tools.press_for_tool = true;
    } else if (press && on_cell && mouse_modifiers() != 0) {
        // Any modifier makes the press a tool's, even one no row takes.
        edit_tools.press_for_tool = true;
        for (const PointerToolRow& row : pointer_tool_rows)
            if (mouse_modifiers() == row.modifiers) {
                row.on_press(c, r);
                break;
            }
    }
    // The rest of a tool's press does nothing, wherever it goes.
    if (left && edit_tools.press_for_tool) return true;
    if (left) return false;

    // The right button counts while the left one is up: held over the grid
    // it keeps picking the colour under it, as the left one does on the
    // ColourBar.
    if (mouse_right_pressed() && on_cell && !edit_tools.preview_shown) {
        pick_colour(block_cell(editor.current_block, c, r));
        return true;
    }
    return false;
}
