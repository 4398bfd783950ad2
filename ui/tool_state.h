// What the editor's additions to the poll keep from one poll to the next:
// the editing tools' own clipboard and the views they put up.
#pragma once

#include <cstdint>

#include "blocks/store.h"

// What the editing tools keep from one poll to the next.
struct EditTools {
    Block copied_block;  // the editor's own clipboard: the block last copied or cut
    bool block_copied;   // copied_block holds a copy
    bool preview_shown;  // the tiled preview stands in the EditGrid (T held)
    bool left_held;      // the left button was held in the poll before
    bool press_for_tool; // the left press now held belongs to a tool (fill, replace, the preview): it paints nothing
};

extern EditTools edit_tools; // the editing tools' clipboard and views

// A tool of the board's presses, run on each place a drag crosses.
using PlaceTool = void (*)(int16_t i, int16_t j);

// What the board keeps from one poll to the next.
struct BoardTools {
    bool shown;             // the board stands in the EditGrid's area instead of the grid (B)
    PlaceTool drag_tool;    // the tool of the left press now held on the board; null when none
    int16_t last_i, last_j; // the place that press was over at the poll before; -1 when off the board
};

extern BoardTools board_tools; // the board's view and its drag

// The palette work of the ColourBar: two entries swapped with their cells,
// one's levels copied to the other, or a ramp between them.
enum class PaletteWork : uint8_t { None, Swap, Copy, Ramp };

// What the ColourBar's palette work keeps from one poll to the next.
struct PaletteTools {
    PaletteWork work;  // the work of the press now held on the bar (right: Swap; Ctrl or Shift + left)
    bool by_left;      // that press is the left button's (else the right's)
    int16_t from;      // swatch A: that press's, or the page's first tap's; -1 before it
    int16_t target;    // the swatch whose ColourMarker box is outlined; -1: none
    PaletteWork armed; // the work the page's touch bar armed for the next two taps on swatches
    bool marker_shown; // the ColourMarker's dot has been drawn (none at start-up)
    bool left_held;    // the left button was held in the poll before
    bool right_held;   // the right button was held in the poll before
    bool press_taken;  // the left press now held was a tap of the armed work: it does nothing more
};

extern PaletteTools palette_tools; // the ColourBar's gestures

// Back to the start (for the programs that run the editor many times).
void reset_tool_state();
