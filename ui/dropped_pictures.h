// The pictures and palette files of a drop: what the converter's import and
// palette --set do, on the editor's store. The desktop builds read them with
// the converter's own code (dropped_pictures.cpp); the page, which has no PNG
// library, says it cannot (dropped_pictures_web.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "blocks/store.h"

// The outcome of a picture or palette read into a bank and palette.
enum class DroppedTaken {
    Taken,    // `bank` and `colours` hold the result
    NotTaken, // the file is not one that fits: `why` says so
    NotHere,  // this build cannot read such files
};

// The PNG picture at `path` imported into `bank` (block `current` for a picture
// of one block, all eight for a sheet) with every colour as the nearest
// entry of `colours`. `why`: the reason it was not.
DroppedTaken import_dropped_picture(const char* path, int current, BlockBank& bank, const Palette& colours,
                                    std::string& why);

// A palette file's first 16 colours into `colours` (a shorter one fills the
// first entries, the rest stay).
DroppedTaken read_dropped_palette(const uint8_t* bytes, size_t length, Palette& colours, std::string& why);
