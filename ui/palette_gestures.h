// The palette work of the ColourBar (blocks/palette_work.h) as the mouse
// and the page's touch bar give it: a press on swatch A and a release on
// swatch B, or two taps after a touch button armed the work.
//
// With the mouse, outside prompts, in the grid's view and the board's alike:
// - the right button pressed on A and let go over B swaps A and B with
//   their cells (the current colour following its entry);
// - Ctrl + left: B takes A's levels; Shift + left: the entries between A and
//   B ramp from A's levels to B's. Those presses pick A as a plain left press
//   does; the work happens only on a release over another swatch.
// While the button is held over another swatch, that swatch's ColourMarker
// box is outlined where the work would go. Each work that changes anything
// is one undo step (palette and cells together) and shows at once.
#pragma once

#include <cstdint>

#include "ui/tool_state.h"

// Called by the poll before the pointer tools: true when the poll's pointer
// state was taken here (the poll then does nothing more with it).
bool run_palette_gestures(int16_t x, int16_t y);

// For the page's touch bar (its Swap, Copy and Ramp buttons): the next two
// taps on swatches, A then B, do `work` on them. The first tap picks A for
// Copy and Ramp (as their mouse presses do) and outlines A's box; the second
// on another swatch does the work, on A again only picks it. A tap off the
// ColourBar ends the arming and acts as it always does (not the press of the
// button that armed it, even when the gestures see it after this call in the
// same poll). PaletteWork::None, or the work already armed, ends the arming.
// While a press on the bar is held (a mouse gesture under way) it does
// nothing.
void arm_palette_work(PaletteWork work);

// The work armed and waiting for its taps (None when none), for the touch
// bar to show its button held.
PaletteWork armed_palette_work();

// The work done on swatches a and b (0..15) as one undo step, the screen
// brought up to date: the display palette, the colour levels and sample,
// and for a swap the cells whose index changed (the picture looks the same)
// and the ColourMarker where the current colour went. No step and no
// drawing when nothing changed.
void do_palette_work(PaletteWork work, int16_t a, int16_t b);
