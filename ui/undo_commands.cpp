#include "ui/undo_commands.h"

#include <cstdio>
#include <cstring>

#include "blocks/board.h"
#include "blocks/palette_work.h"
#include "blocks/store.h"
#include "devices/input.h"
#include "screen/board_view.h"
#include "screen/file_field.h"
#include "screen/layout.h"
#include "screen/level_bars.h"
#include "screen/pointer.h"
#include "screen/views.h"
#include "ui/board_commands.h"
#include "ui/tiled_preview.h"
#include "ui/tool_state.h"

namespace {

struct StrokeState {
    bool open = false;    // the left button went down and has not come up
    BlockBank start_bank; // the store when it went down, to tell whether the stroke changed it
    Palette start_palette;
    Board start_board;
};

StrokeState state;

} // namespace

void show_history_change(const HistoryChange& change, bool redone, const BlockBank* before, const Board* board_before) {
    if (!change.done) return;
    hide_pointer();
    if (change.palette_changed) {
        show_palette();
        show_colour_levels();
    }
    int16_t shown = change.shown_block >= 0 ? int16_t(change.shown_block) : editor.current_block;
    bool same_block = shown == editor.current_block;
    editor.current_block = shown;
    // A step that changed the board shows the board; the board shown stays
    // for the others, its places following their blocks.
    bool board_was_shown = board_tools.shown;
    if (change.board_changed) show_board_view();
    bool on_board = board_tools.shown;
    for (int16_t b = 0; b < BlocksInBank; ++b) {
        if (!(change.changed_blocks & (1 << b))) continue;
        if (before)
            show_changed_cells(b, before->blocks[b], !on_board && same_block && b == shown);
        else
            draw_thumbnail(ThumbnailLeft, int16_t(ThumbnailTop + BlockFramePitch * b), b);
        // A board just put up is drawn from the store already.
        if (!board_was_shown) continue;
        if (before)
            show_board_changed_cells(b, before->blocks[b]);
        else
            draw_board_places_of(b);
    }
    if (change.board_changed && board_was_shown) {
        if (board_before)
            show_changed_places(*board_before);
        else
            show_board();
    }
    // Another block to show, or no earlier cells to compare with: the whole
    // block (or, over the board, its marker and number).
    if (!same_block || (!before && change.shown_block >= 0)) {
        if (on_board)
            show_block_choice(shown);
        else
            show_block(shown);
    }
    if (change.name_changed) show_restored_file_name(redone);
    show_pointer();
}

// The bank and the board before the step is swapped back, to redraw only
// what it changes.
static BlockBank bank_before;
static Board board_before;

// A step taken back or made again while the tiled preview stands: the grid
// comes back first, so that the step's redraw lands on the grid and not on
// the preview, and the preview is then drawn again from the result.
static void take_step(HistoryChange (*step)(), bool redone) {
    settle_shape();
    lift_tiled_preview();
    bank_before = block_bank;
    board_before = board;
    Palette palette_before = palette;
    HistoryChange change = step();
    // A swap taken back or made again: the current colour follows its entry,
    // as it did when the swap was made.
    int a, b;
    if (change.done && change.kind == StepKind::Palette && entries_swapped(palette_before, palette, a, b) &&
        (editor.current_colour == a || editor.current_colour == b)) {
        editor.current_colour = int16_t(editor.current_colour == a ? b : a);
        PointerHidden hidden;
        show_colour_marker(editor.current_colour);
        palette_tools.marker_shown = true;
    }
    show_history_change(change, redone, &bank_before, &board_before);
    redraw_tiled_preview();
}

void undo_last_step() { take_step(undo_step, false); }

void redo_last_step() { take_step(redo_step, true); }

void begin_change() { begin_step(); }

void end_change(StepKind kind) { end_step(kind, editor.current_block); }

void track_stroke(bool left_held) {
    // Said where the editor's other notices go, so that the screen stays as
    // it is; the poll passes here after every change.
    if (const char* notice = take_history_notice()) std::fprintf(stderr, "tamsel: %s\n", notice);
    if (left_held && !state.open) {
        state.open = true;
        state.start_bank = block_bank;
        state.start_palette = palette;
        state.start_board = board;
        begin_step();
    } else if (!left_held && state.open) {
        state.open = false;
        // A press that opened a prompt had its step ended by the prompt's
        // own change; ending again then keeps nothing.
        end_step(StepKind::Stroke, editor.current_block);
    }
}

void store_saved() { mark_saved(); }

bool work_unsaved() {
    if (unsaved_changes()) return true;
    // A stroke under way is not yet a step: it counts once it changed a cell.
    return state.open && step_open() &&
           (std::memcmp(&block_bank, &state.start_bank, sizeof block_bank) != 0 ||
            std::memcmp(&palette, &state.start_palette, sizeof palette) != 0 ||
            std::memcmp(&board, &state.start_board, sizeof board) != 0);
}

void start_undo_tracking() { state.open = false; }
