#include "ui/palette_gestures.h"

#include <cstring>

#include "blocks/history.h"
#include "blocks/palette_work.h"
#include "blocks/store.h"
#include "devices/input.h"
#include "screen/board_view.h"
#include "screen/colour_targets.h"
#include "screen/layout.h"
#include "screen/level_bars.h"
#include "screen/pointer.h"
#include "screen/tiled_view.h"
#include "screen/views.h"
#include "ui/picks.h"
#include "ui/undo_commands.h"

namespace {

// The swatch under the pointer, or -1 off the ColourBar.
int16_t swatch_at(int16_t x, int16_t y) { return ColourPicks.contains(x, y) ? int16_t(x / SwatchWidth) : int16_t(-1); }

// The outlined box moves to swatch k (-1: none), the one it leaves put back.
void outline_target(int16_t k) {
    if (k == palette_tools.target) return;
    PointerHidden hidden;
    int16_t old = palette_tools.target;
    if (old >= 0) clear_colour_target(old, palette_tools.marker_shown && old == editor.current_colour);
    palette_tools.target = k;
    if (k >= 0) show_colour_target(k);
}

void end_arming() {
    palette_tools.armed = PaletteWork::None;
    palette_tools.from = -1;
    outline_target(-1);
}

// The bank before a work, to draw only the cells a swap changed.
BlockBank bank_before;

// A tap of the armed work on swatch k.
void tap_armed(int16_t k) {
    PaletteWork work = palette_tools.armed;
    if (palette_tools.from < 0) {
        if (work != PaletteWork::Swap) pick_colour(k);
        palette_tools.from = k;
        outline_target(k);
        return;
    }
    int16_t from = palette_tools.from;
    end_arming();
    if (k == from)
        pick_colour(k);
    else
        do_palette_work(work, from, k);
}

} // namespace

void do_palette_work(PaletteWork work, int16_t a, int16_t b) {
    // A stroke still open (the page's second tap is a press) is ended first
    // and begun again, so that the work is a step of its own.
    bool stroke_open = step_open();
    bank_before = block_bank;
    int16_t colour_before = editor.current_colour;
    begin_change();
    bool changed = false;
    switch (work) {
    case PaletteWork::Swap:
        changed = swap_entries(block_bank, palette, a, b);
        // The painting colour stays the same colour.
        if (changed && editor.current_colour == a)
            editor.current_colour = b;
        else if (changed && editor.current_colour == b)
            editor.current_colour = a;
        break;
    case PaletteWork::Copy: changed = copy_entry(palette, a, b); break;
    case PaletteWork::Ramp: changed = ramp_entries(palette, a, b); break;
    case PaletteWork::None: break;
    }
    end_change(StepKind::Palette);
    if (stroke_open) begin_change();
    if (!changed) return;

    PointerHidden hidden;
    show_palette();
    if (work == PaletteWork::Swap) {
        bool in_grid = !edit_tools.preview_shown && !board_tools.shown;
        for (int16_t k = 0; k < BlocksInBank; ++k) {
            const Block& before = bank_before.blocks[k];
            if (std::memcmp(&before, &block_bank.blocks[k], sizeof before) == 0) continue;
            show_changed_cells(k, before, in_grid && k == editor.current_block);
            if (board_tools.shown) show_board_changed_cells(k, before);
        }
        if (edit_tools.preview_shown)
            show_preview_changed_cells(shown_preview_scale(), bank_before.blocks[editor.current_block]);
        if (editor.current_colour != colour_before) {
            show_colour_marker(editor.current_colour);
            palette_tools.marker_shown = true;
        }
    }
    show_colour_levels();
}

void arm_palette_work(PaletteWork work) {
    // A press on the bar still held goes on as it began.
    if (palette_tools.work != PaletteWork::None) return;
    bool again = work == palette_tools.armed;
    end_arming();
    if (!again) palette_tools.armed = work;
    // The touch button's own tap may still be held, and be seen by the
    // gestures after this in the same poll: it is no tap off the bar.
    if (mouse_left_pressed()) palette_tools.left_held = true;
}

PaletteWork armed_palette_work() { return palette_tools.armed; }

bool run_palette_gestures(int16_t x, int16_t y) {
    bool left = mouse_left_pressed() != 0, right = mouse_right_pressed() != 0;
    bool left_press = left && !palette_tools.left_held, right_press = right && !palette_tools.right_held;
    palette_tools.left_held = left;
    palette_tools.right_held = right;
    int16_t k = swatch_at(x, y);

    if (palette_tools.press_taken) {
        palette_tools.press_taken = left;
        return true;
    }
    if (palette_tools.work != PaletteWork::None) {
        bool held = palette_tools.by_left ? left : right;
        if (held) {
            outline_target(k != palette_tools.from ? k : int16_t(-1));
            return true;
        }
        PaletteWork work = palette_tools.work;
        int16_t from = palette_tools.from;
        palette_tools.work = PaletteWork::None;
        palette_tools.from = -1;
        outline_target(-1);
        if (k >= 0 && k != from) do_palette_work(work, from, k);
        return true;
    }
    // The tiled preview is only looked at: no work begins under it.
    if (edit_tools.preview_shown) return false;
    if (palette_tools.armed != PaletteWork::None && left_press) {
        if (k < 0) {
            end_arming();
            return false;
        }
        tap_armed(k);
        palette_tools.press_taken = true;
        return true;
    }
    if (k < 0) return false;
    uint8_t modifiers = mouse_modifiers();
    if (left_press && (modifiers == ModifierCtrl || modifiers == ModifierShift)) {
        pick_colour(k);
        palette_tools.work = modifiers == ModifierCtrl ? PaletteWork::Copy : PaletteWork::Ramp;
        palette_tools.by_left = true;
        palette_tools.from = k;
        return true;
    }
    if (right_press && !left) {
        palette_tools.work = PaletteWork::Swap;
        palette_tools.by_left = false;
        palette_tools.from = k;
        return true;
    }
    return false;
}
