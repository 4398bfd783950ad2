// The palette as text that other tools read and write: a GIMP palette
// (.gpl), a JASC (Paint Shop Pro) palette (.pal), one "#rrggbb" line per
// entry, or JSON. Levels become 8-bit values L × 255 / 63 and come back
// rounded (files/colour_levels.h).
#pragma once

#include <string>

#include "blocks/store.h"

enum class PaletteFormat { Gimp, Jasc, Hex, Json };

// The 16 entries of `colours` in `format`; `name` is the GIMP palette's name.
std::string format_palette(const Palette& colours, PaletteFormat format, const std::string& name);

// Reads a palette of exactly 16 entries in any of the formats, told apart by
// their first line. False, with `error` saying what and where, otherwise;
// `colours` is then unchanged.
bool parse_palette(const std::string& text, Palette& colours, std::string& error);
