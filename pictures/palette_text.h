// The palette as files that other tools read and write. Written as text: a
// GIMP palette (.gpl), a JASC (Paint Shop Pro) palette (.pal), one "#rrggbb"
// line per entry, JSON, or a Paint.NET palette (.txt). Read from any of
// those, and from the binary forms: a Microsoft RIFF palette (.pal), an Adobe
// colour table (.act) and a block file's own palette. Levels become 8-bit
// values L × 255 / 63 and come back rounded (devices/colour_levels.h).
#pragma once

#include <string>
#include <vector>

#include "blocks/store.h"

enum class PaletteFormat { Gimp, Jasc, Hex, Json, PaintNet };

// The 16 entries of `colours` in `format`; `name` is the GIMP palette's name.
std::string format_palette(const Palette& colours, PaletteFormat format, const std::string& name);

// An entry as "#rrggbb", its levels as 8-bit values.
std::string hex_colour(const PaletteEntry& e);

// Reads a palette in any of the forms above, told apart by their first bytes
// (and, for an Adobe table or a block file, their length): every entry it
// holds, in order, one or more, into `entries`. False, with `error` saying
// what and where, otherwise; `entries` is then unchanged.
bool parse_palette(const std::string& bytes, std::vector<PaletteEntry>& entries, std::string& error);
