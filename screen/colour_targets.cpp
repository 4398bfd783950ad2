/*
 * Outlines a swatch's marker box as a target and later takes the outline away. Both steps use
 * marker_box, so clearing covers exactly what was outlined.
 */
#include "screen/colour_targets.h"

#include "devices/display.h"
#include "screen/layout.h"

namespace {

// The box the ColourMarker's dot fills under swatch k.
PixelRect marker_box(int16_t k) {
    int16_t left = int16_t(SwatchWidth * k + ColourMarkerInset);
    return {left, ColourMarkerStrip.y1, int16_t(left + ColourMarkerSize),
            int16_t(ColourMarkerStrip.y1 + ColourMarkerSize)};
}

} // namespace

void show_colour_target(int16_t k) {
    set_colour(MarkerColour);
    outline_rect(marker_box(k));
}

void clear_colour_target(int16_t k, bool with_marker) {
    PixelRect box = marker_box(k);
    // Blackening the box also wipes the dot, so the dot is drawn again afterwards when
    // `with_marker` asks for it.
    set_colour(Black);
    fill_rect(box);
    if (!with_marker) return;
    set_colour(MarkerColour);
    draw_ellipse(FilledShape, box.x1, box.y1, box.x2, box.y2);
}
