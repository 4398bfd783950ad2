// PNG pictures in memory, through libpng: writing an indexed picture of up to
// 16 colours, and reading any PNG that libpng reads into 8-bit RGBA.
//
// Nothing here keeps state between calls; every buffer belongs to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PngColour {
    uint8_t red, green, blue;
};

// The largest picture the reader takes. The size in the header is checked
// against these before anything is allocated for the pixels.
struct PngLimits {
    uint32_t max_side;   // pixels, width or height
    uint64_t max_pixels; // width × height
};
constexpr PngLimits DefaultPngLimits = {32768, uint64_t(1) << 25};

// A picture read from a PNG file. `rgba` holds 4 bytes a pixel, row by row
// from the top left, whatever the file's colour type and depth (16-bit
// samples are scaled to 8 bits with rounding; no gamma or colour space
// correction is applied). For a palette picture `indices` holds the palette
// index of each pixel and `palette` the file's palette; both are empty for
// every other colour type.
struct PngPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool indexed = false;
    std::vector<uint8_t> indices;
    std::vector<PngColour> palette;
};

// Encodes a palette picture (colour type 3, 4 bits a pixel, not interlaced):
// `pixels` has one palette index (below `colours`) per pixel, row by row.
// `colours` is 1..16. When `significant_bits` is 1..7, an sBIT chunk says
// that each of red, green and blue has that many significant bits.
// Appends the file's bytes to `out`; false (with `error` set) on failure.
bool write_indexed_png(const uint8_t* pixels, uint32_t width, uint32_t height, const PngColour* palette, int colours,
                       int significant_bits, std::vector<uint8_t>& out, std::string& error);

// Reads one PNG picture from `in`. False, with `error` saying what is wrong,
// for anything that is not a PNG libpng can read in full, or that is larger
// than `limits`.
bool read_png(FILE* in, const PngLimits& limits, PngPicture& picture, std::string& error);
