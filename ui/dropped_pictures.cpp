/*
 * Decodes a dropped PNG and maps it onto the bank's blocks, or parses palette text into entries; a
 * failed read or parse returns before bank or colours is touched.
 */
#include "ui/dropped_pictures.h"

#include <vector>

#include "pictures/block_png.h"
#include "pictures/palette_text.h"
#include "tamsel-blk/sheet_conversion.h"
#include "ui/dropped_picture_read.h"

bool import_dropped_picture(const char* path, int current, BlockBank& bank, const Palette& colours, std::string& why) {
    PngPicture picture;
    if (!read_dropped_picture(path, picture, why)) return false;
    // A picture of one block goes into the current block; a sheet fills
    // all eight. The palette stays, as import without --palette image.
    ImportChoices choices;
    choices.nearest = true;
    SheetShape shapes[4];
    // shapes[0] is read only when the size has a shape; other sizes still go to import_picture,
    // whose error becomes `why`.
    if (sheet_shapes_of_size(picture.width, picture.height, shapes) > 0 && shapes[0].blocks == 1)
        choices.block = current;
    Palette kept = colours;
    ImportResult result;
    if (!import_picture(picture, choices, bank, kept, result)) {
        why = result.error;
        return false;
    }
    return true;
}

bool read_dropped_palette(const uint8_t* bytes, size_t length, Palette& colours, std::string& why) {
    std::vector<PaletteEntry> entries;
    // The explicit length means `bytes` needs no closing zero; parsing into `entries` leaves
    // `colours` whole on failure.
    if (!parse_palette(std::string(reinterpret_cast<const char*>(bytes), length), entries, why)) return false;
    for (size_t i = 0; i < entries.size() && i < size_t(PaletteEntries); ++i) colours.entries[i] = entries[i];
    return true;
}
