// The page's twin of block_png.cpp: the page is built without libpng (its
// build brings no library of its own), so it neither writes nor reads PNG
// files here; a picture dropped on the page is decoded by the browser
// instead (devices/web/web_drops.js), and nothing in the page writes one.
#include "pictures/block_png.h"

bool write_indexed_png(const uint8_t*, uint32_t, uint32_t, const PngColour*, int, int, std::vector<uint8_t>&,
                       std::string& error) {
    error = "the page writes no PNG pictures";
    return false;
}

bool read_png(FILE*, const PngLimits&, PngPicture&, std::string& error) {
    error = "the page reads PNG pictures through the browser, not here";
    return false;
}
