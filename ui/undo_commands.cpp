#include "ui/undo_commands.h"

#include <cstdio>
#include <cstring>

#include "blocks/layout.h"
#include "blocks/store.h"
#include "blocks/views.h"
#include "devices/display.h"
#include "devices/input.h"
#include "ui/event_poll.h"
#include "ui/file_commands.h"
#include "ui/tiled_preview.h"

namespace {

constexpr const char* TitleStem = "Tamsel";

struct StrokeState {
    bool open = false;    // the left button went down and has not come up
    BlockBank start_bank; // the store when it went down, to tell whether the stroke changed it
    Palette start_palette;
    char title[64] = {}; // the title given to the window last
};

StrokeState state;

} // namespace

// The cells of block b that differ from `before`, drawn in the grid (when
// b is the block shown) and in its thumbnail, cell by cell: a step of a few
// cells redraws a few cells.
static void show_changed_cells(int16_t b, const Block& before, bool in_grid) {
    const Block& now = block_bank.blocks[b];
    for (int16_t c = 0; c < BlockSide; ++c)
        for (int16_t r = 0; r < BlockSide; ++r) {
            int i = BlockSide * c + r;
            if (now.cells[i] == before.cells[i]) continue;
            set_colour(now.cells[i]);
            if (in_grid) fill_rect(grid_cell(c, r));
            set_pixel(int16_t(ThumbnailLeft + c), int16_t(ThumbnailTop + BlockFramePitch * b + r));
        }
}

void show_history_change(const HistoryChange& change, bool redone, const BlockBank* before) {
    if (!change.done) return;
    hide_pointer();
    if (change.palette_changed) {
        for (int16_t i = 0; i < PaletteEntries; ++i) remap_palette(i, palette_value(palette.entries[i]));
        show_colour_levels();
    }
    int16_t shown = change.shown_block >= 0 ? int16_t(change.shown_block) : editor.current_block;
    bool same_block = shown == editor.current_block;
    editor.current_block = shown;
    for (int16_t b = 0; b < BlocksInBank; ++b) {
        if (!(change.changed_blocks & (1 << b))) continue;
        if (before)
            show_changed_cells(b, before->blocks[b], same_block && b == shown);
        else
            draw_thumbnail(ThumbnailLeft, int16_t(ThumbnailTop + BlockFramePitch * b), b);
    }
    // Another block to show, or no earlier cells to compare with: the whole
    // block, its marker and its number.
    if (!same_block || (!before && change.shown_block >= 0)) show_block(shown);
    if (change.name_changed) show_restored_file_name(redone);
    show_pointer();
}

// The bank before the step is swapped back, to redraw only what it changes.
static BlockBank bank_before;

// A step taken back or made again while the tiled preview stands: the grid
// comes back first, so that the step's redraw lands on the grid and not on
// the preview, and the preview is then drawn again from the result.
static void take_step(HistoryChange (*step)(), bool redone) {
    bool preview = edit_tools.preview_shown;
    if (preview) end_tiled_preview();
    bank_before = block_bank;
    show_history_change(step(), redone, &bank_before);
    if (preview) show_tiled_preview();
}

void undo_last_step() { take_step(undo_step, false); }

void redo_last_step() { take_step(redo_step, true); }

void begin_change() { begin_step(); }

void end_change(StepKind kind) { end_step(kind, editor.current_block); }

void track_stroke(bool left_held) {
    if (left_held && !state.open) {
        state.open = true;
        state.start_bank = block_bank;
        state.start_palette = palette;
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
            std::memcmp(&palette, &state.start_palette, sizeof palette) != 0);
}

void update_window_title() {
    // Said where the editor's other notices go, so that the screen stays
    // as it is.
    if (const char* notice = take_history_notice()) std::fprintf(stderr, "tamsel: %s\n", notice);
    char title[sizeof state.title];
    const char* name = file_field_name();
    std::snprintf(title, sizeof title, "%s%s%s%s", work_unsaved() ? "*" : "", TitleStem, name[0] ? " - " : "", name);
    if (std::strcmp(title, state.title) == 0) return;
    std::memcpy(state.title, title, sizeof title);
    set_window_title(title);
}

void start_undo_tracking() {
    state.open = false;
    state.title[0] = 0;
    update_window_title();
}
