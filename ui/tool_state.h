// What the editor's additions to the poll keep from one poll to the next:
// the editing tools' own clipboard and the views they put up.
#pragma once

#include <cstdint>

#include "blocks/shapes.h"
#include "blocks/store.h"
#include "screen/layout.h"

// What the editing tools keep from one poll to the next.
struct EditTools {
    Block copied_block;    // the editor's own clipboard: the block last copied or cut
    bool block_copied;     // copied_block holds a copy
    bool preview_shown;    // the tiled preview is in the EditGrid (T held, or standing)
    bool preview_standing; // it stands until T or Shift+T again (Shift+T): the buttons work in it
    int preview_scale;     // which of PreviewScales it shows (Z while it stands); 0 at the start
    bool t_held;           // T is down (pressed, not yet released): its key repeat changes nothing
    bool left_held;        // the left button was held in the poll before
    bool press_for_tool;   // the left press now held belongs to a tool (fill, replace, a shape, the preview held
                           // by T): it paints nothing
};

extern EditTools edit_tools; // the editing tools' clipboard and views

// The scale the tiled preview shows.
inline const PreviewScale& shown_preview_scale() { return PreviewScales[edit_tools.preview_scale]; }

// The shapes a left drag draws while a letter key is held: L a line, U a
// rectangle's outline, Shift+U a filled one.
enum class ShapeTool : uint8_t { None, Line, Outline, Filled };

// What the shape tools keep from one poll to the next.
struct ShapeTools {
    bool line_key_held;   // L is down
    bool box_key_held;    // U is down
    bool box_key_shifted; // U went down with Shift
    ShapeTool dragging;   // the shape of the left press now held; None when none (or dropped by Escape)
    CellAt from, to;      // the press's cell and the last cell the pointer was over since
    Block before;         // the shown block as the press found it: the shape is drawn over it
};

extern ShapeTools shape_tools; // the letter keys held and the shape being dragged

// An edit or an undo during a shape's drag: the shape stays as drawn and the
// rest of the press draws nothing more, so that the edit is not drawn over.
inline void settle_shape() { shape_tools.dragging = ShapeTool::None; }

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
