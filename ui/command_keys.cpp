#include "ui/command_keys.h"

#include "devices/input.h"
#include "devices/key_codes.h"
#include "ui/board_commands.h"
#include "ui/edit_commands.h"
#include "ui/help_screen.h"
#include "ui/shape_tools.h"
#include "ui/tiled_preview.h"
#include "ui/undo_commands.h"

namespace {

// One row of the table: the key (a lower-case letter, a digit, or
// CommandKeyExtended + scan code), exactly the modifiers it needs, and what
// it does. Keys and modifiers without a row do nothing. A row for a key's
// release matches whatever modifiers are held by then.
struct CommandKeyRow {
    int16_t code;
    uint8_t modifiers;
    void (*action)();
    bool on_release = false;
};

constexpr int16_t extended(int16_t scan_code) { return int16_t(CommandKeyExtended + scan_code); }

// Rows are tested in order; the first that matches acts.
constexpr CommandKeyRow command_key_rows[] = {
    {'z', ModifierCtrl, undo_last_step},
    {'y', ModifierCtrl, redo_last_step},
    {'z', ModifierCtrl | ModifierShift, redo_last_step},
    {'h', 0, flip_shown_left_right},
    {'v', 0, flip_shown_top_bottom},
    {'r', 0, rotate_shown_clockwise},
    {'r', ModifierShift, rotate_shown_anticlockwise},
    {extended(ScanUp), 0, shift_shown_up},
    {extended(ScanDown), 0, shift_shown_down},
    {extended(ScanLeft), 0, shift_shown_left},
    {extended(ScanRight), 0, shift_shown_right},
    {extended(ScanUp), ModifierShift, shift_shown_half_up},
    {extended(ScanDown), ModifierShift, shift_shown_half_down},
    {extended(ScanLeft), ModifierShift, shift_shown_half_left},
    {extended(ScanRight), ModifierShift, shift_shown_half_right},
    {'c', ModifierCtrl, copy_shown_block},
    {'x', ModifierCtrl, cut_shown_block},
    {'v', ModifierCtrl, paste_into_shown_block},
    {extended(ScanDelete), 0, clear_shown_block},
    {'t', 0, show_tiled_preview},
    {'t', 0, end_tiled_preview, true},
    {'t', ModifierShift, toggle_standing_preview},
    {'z', 0, switch_preview_scale},
    {'l', 0, hold_line_key},
    {'l', ModifierShift, hold_line_key},
    {'l', 0, release_line_key, true},
    {'u', 0, hold_box_key},
    {'u', ModifierShift, hold_filled_box_key},
    {'u', 0, release_box_key, true},
    {extended(ScanEscape), 0, drop_shape},
    {extended(ScanEscape), ModifierShift, drop_shape},
    {'b', 0, toggle_board},
    {extended(ScanF1), 0, show_help_screen},
    {0, 0, nullptr}, // end of the table
};

bool row_matches(const CommandKeyRow& row, const CommandKey& key) {
    if (row.code != key.code || row.on_release == key.pressed) return false;
    return row.on_release || row.modifiers == key.modifiers;
}

} // namespace

int16_t run_command_keys() {
    CommandKey key;
    while (take_command_key(key)) {
        for (const CommandKeyRow& row : command_key_rows) {
            if (row.action == nullptr) break;
            if (row_matches(row, key)) {
                row.action();
                break;
            }
        }
        if (take_quit_from_help()) return 0;
    }
    return 1;
}
