// The pictures and palette files of a drop: what the converter's import and
// palette --set do, on the editor's store, with the converter's own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "blocks/store.h"

// The PNG picture at `path` imported into `bank` (block `current` for a picture
// of one block, all eight for a sheet) with every colour as the nearest
// entry of `colours`; false with `why`, and `bank` as it was, when it is
// none of those.
bool import_dropped_picture(const char* path, int current, BlockBank& bank, const Palette& colours, std::string& why);

// A palette file's first 16 colours into `colours` (a shorter one fills the
// first entries, the rest stay); false with `why` when it is none.
bool read_dropped_palette(const uint8_t* bytes, size_t length, Palette& colours, std::string& why);
