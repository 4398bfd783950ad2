// The ColourMarker strip's boxes as the ColourBar's palette work uses them:
// the box under a swatch outlined to show where a swap, copy or ramp would
// go (or, for the page's taps, which swatch was tapped first), and put back.
#pragma once

#include <cstdint>

// The box of the ColourMarker under swatch k outlined in the marker's colour.
void show_colour_target(int16_t k);

// The box under swatch k black again, with the ColourMarker's dot in it
// when `with_marker` (k is the current colour and its marker was shown).
void clear_colour_target(int16_t k, bool with_marker);
