// The page has no PNG library and no JSON one: its drops of pictures and
// palette files are said, not taken.
#include "ui/dropped_pictures.h"

DroppedTaken import_dropped_picture(const char*, int, BlockBank&, const Palette&, std::string& why) {
    why = "the page does not import pictures; tamsel-blk import does";
    return DroppedTaken::NotHere;
}

DroppedTaken read_dropped_palette(const uint8_t*, size_t, Palette&, std::string& why) {
    why = "the page does not read palette files; tamsel-blk palette --set does";
    return DroppedTaken::NotHere;
}
