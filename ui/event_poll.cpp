#include "ui/event_poll.h"

#include "blocks/store.h"
#include "devices/input.h"
#include "screen/layout.h"
#include "screen/pointer.h"
#include "screen/views.h"
#include "ui/colour_editor.h"
#include "ui/command_keys.h"
#include "ui/dropped_files.h"
#include "ui/file_commands.h"
#include "ui/palette_gestures.h"
#include "ui/picks.h"
#include "ui/pointer_tools.h"
#include "ui/recovery_keeper.h"
#include "ui/tiled_preview.h"
#include "ui/tool_state.h"
#include "ui/undo_commands.h"

namespace {

enum class Region { EditGrid, ColourBar, BlockColumn, RedBox, GreenBox, BlueBox, MenuButtons };

struct HitRegion {
    Region region;
    PixelRect bounds;
};

// Tested in this order; the first that holds the pointer acts. The ColourBar
// has no x bound: its 16 swatches fill the screen width.
constexpr HitRegion hit_regions[] = {
    {Region::EditGrid, GridCellArea},   {Region::ColourBar, ColourPicks}, {Region::BlockColumn, BlockPicks},
    {Region::RedBox, RedBox},           {Region::GreenBox, GreenBox},     {Region::BlueBox, BlueBox},
    {Region::MenuButtons, MenuButtons},
};

enum class MenuCommand { Quit, Save, Load, New };

struct MenuBand {
    MenuCommand command;
    int16_t y1, y2;
};

// The bands within the menu buttons, in the order they are tested.
constexpr MenuBand menu_bands[] = {
    {MenuCommand::Quit, QuitBandTop, QuitBandBottom},
    {MenuCommand::Save, SaveBandTop, SaveBandBottom},
    {MenuCommand::Load, LoadBandTop, LoadBandBottom},
    {MenuCommand::New, NewBandTop, NewBandBottom},
};

void show_pointer_readout(int16_t x, int16_t y) {
    // Over the standing preview: the cell under the pointer in its copy.
    int16_t c, r;
    if (edit_tools.preview_standing) {
        if (preview_cell_under(x, y, c, r))
            show_readout(r + 1, c + 1);
        else
            show_readout_blank();
        return;
    }
    // Over the board: the place under the pointer, 1-10.
    int pitch = board_tools.shown ? BoardPlaceSize : GridPitch;
    if (x < GridExtent && y < GridExtent)
        show_readout(y / pitch + 1, x / pitch + 1);
    else
        show_readout_blank();
}

int16_t run_menu(int16_t y) {
    for (const MenuBand& band : menu_bands) {
        if (y < band.y1 || y > band.y2) continue;
        switch (band.command) {
        case MenuCommand::Quit: return confirm_quit();
        case MenuCommand::Save: save_file(); return 1;
        case MenuCommand::Load: load_file(); return 1;
        case MenuCommand::New: new_file(); return 1;
        }
    }
    return 1;
}

} // namespace

int16_t handle_event() {
    // What the previous pass changed: the title's mark and the recovery copy.
    keep_recovery_copy();
    int16_t x, y;
    mouse_position(x, y);
    show_pointer_readout(x, y);
    track_stroke(mouse_left_pressed() != 0);

    // The window's close button asks the same question as QUIT.
    if (take_close_request()) return confirm_quit();
    // Keys pressed while no prompt waited.
    if (run_command_keys() == 0) return 0;
    // Files dropped on the window.
    if (run_dropped_files()) return 1;
    // Palette work on the ColourBar: a right press, Ctrl or Shift + left.
    if (run_palette_gestures(x, y)) return 1;
    // The right button and the presses with Shift or Ctrl.
    if (run_pointer_tools(x, y)) return 1;

    if (!mouse_left_pressed()) {
        if (editor.pointer_shown == 0) show_pointer();
        return 1;
    }
    for (const HitRegion& hit : hit_regions) {
        if (!hit.bounds.contains(x, y)) continue;
        switch (hit.region) {
        case Region::EditGrid: paint_cell(int16_t(x / GridPitch), int16_t(y / GridPitch)); return 1;
        case Region::ColourBar: pick_colour(int16_t(x / SwatchWidth)); return 1;
        case Region::BlockColumn: pick_block(y); return 1;
        case Region::RedBox: edit_colour_level(Component::Red); return 1;
        case Region::GreenBox: edit_colour_level(Component::Green); return 1;
        case Region::BlueBox: edit_colour_level(Component::Blue); return 1;
        case Region::MenuButtons: return run_menu(y);
        }
    }
    return 1;
}
