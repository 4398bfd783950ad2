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

void show_history_change(const HistoryChange& change, bool redone) {
    if (!change.done) return;
    hide_pointer();
    if (change.palette_changed) {
        for (int16_t i = 0; i < PaletteEntries; ++i) remap_palette(i, palette_value(palette.entries[i]));
        show_colour_levels();
    }
    for (int16_t b = 0; b < BlocksInBank; ++b)
        if (change.changed_blocks & (1 << b))
            draw_thumbnail(ThumbnailLeft, int16_t(ThumbnailTop + BlockFramePitch * b), b);
    if (change.shown_block >= 0) {
        editor.current_block = int16_t(change.shown_block);
        show_block(editor.current_block);
    }
    if (change.name_changed) show_restored_file_name(redone);
    show_pointer();
}

void undo_last_step() { show_history_change(undo_step(), false); }

void redo_last_step() { show_history_change(redo_step(), true); }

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
