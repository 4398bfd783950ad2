#include "ui/edit_commands.h"

#include "blocks/edits.h"
#include "blocks/history.h"
#include "blocks/store.h"
#include "devices/input.h"
#include "screen/board_view.h"
#include "screen/layout.h"
#include "screen/pointer.h"
#include "screen/tiled_view.h"
#include "screen/views.h"
#include "ui/tool_state.h"
#include "ui/undo_commands.h"

namespace {

// The largest clipboard text looked at: a block's text with "\r\n" line ends
// fits many times over; longer text cannot be a block's and is read as no text.
constexpr size_t ClipboardRoom = 64 * 1024;
char clipboard_text[ClipboardRoom];

Block& shown_block() { return block_bank.blocks[editor.current_block]; }

// One edit of the shown block as one undo step. A stroke still being painted
// is ended first and begun again afterwards, so that the edit is a step of
// its own and the painting that goes on is recorded as well.
template <typename Edit>
void edit_shown_block(Edit edit) {
    settle_shape();
    bool stroke_open = step_open();
    Block before = shown_block();
    begin_change();
    bool changed = edit(shown_block());
    end_change(StepKind::Edit);
    if (stroke_open) begin_change();
    if (changed) show_edited_cells(before);
}

void shift_shown(ShiftDirection direction, int cells = 1) {
    edit_shown_block([direction, cells](Block& block) { return shift_block(block, direction, cells); });
}

int16_t cell_colour(int16_t c, int16_t r) { return block_cell(editor.current_block, c, r); }

} // namespace

void show_edited_cells(const Block& before) {
    PointerHidden hidden;
    bool in_grid = !edit_tools.preview_shown && !board_tools.shown;
    if (edit_tools.preview_shown)
        show_preview_changed_cells(shown_preview_scale(), before);
    else
        show_changed_cells(editor.current_block, before, in_grid);
    if (board_tools.shown && !edit_tools.preview_shown) show_board_changed_cells(editor.current_block, before);
}

void flip_shown_left_right() { edit_shown_block(flip_left_right); }
void flip_shown_top_bottom() { edit_shown_block(flip_top_bottom); }
void rotate_shown_clockwise() { edit_shown_block(rotate_clockwise); }
void rotate_shown_anticlockwise() { edit_shown_block(rotate_anticlockwise); }
void shift_shown_up() { shift_shown(ShiftDirection::Up); }
void shift_shown_down() { shift_shown(ShiftDirection::Down); }
void shift_shown_left() { shift_shown(ShiftDirection::Left); }
void shift_shown_right() { shift_shown(ShiftDirection::Right); }
void shift_shown_half_up() { shift_shown(ShiftDirection::Up, HalfBlockShift); }
void shift_shown_half_down() { shift_shown(ShiftDirection::Down, HalfBlockShift); }
void shift_shown_half_left() { shift_shown(ShiftDirection::Left, HalfBlockShift); }
void shift_shown_half_right() { shift_shown(ShiftDirection::Right, HalfBlockShift); }
void clear_shown_block() { edit_shown_block(clear_block); }

void copy_shown_block() {
    edit_tools.copied_block = shown_block();
    edit_tools.block_copied = true;
    char text[BlockTextLength + 1];
    format_block_text(shown_block(), text);
    write_clipboard_text(text);
}

void cut_shown_block() {
    copy_shown_block();
    clear_shown_block();
}

void paste_into_shown_block() {
    Block pasted;
    if (read_clipboard_text(clipboard_text, sizeof clipboard_text)) {
        size_t length = 0;
        while (clipboard_text[length] != '\0') ++length;
        if (!parse_block_text(clipboard_text, length, pasted)) return;
    } else if (edit_tools.block_copied) {
        pasted = edit_tools.copied_block;
    } else {
        return;
    }
    edit_shown_block([&pasted](Block& block) { return copy_block(block, pasted); });
}

void fill_shown_from(int16_t c, int16_t r) {
    int16_t colour = editor.current_colour;
    edit_shown_block([c, r, colour](Block& block) { return fill_cells(block, c, r, colour); });
}

void replace_shown_colour_at(int16_t c, int16_t r) {
    int16_t from = cell_colour(c, r), to = editor.current_colour;
    edit_shown_block([from, to](Block& block) { return replace_colour(block, from, to); });
}
