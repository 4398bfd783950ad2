// The page: web_drops.js has the browser decode a dropped PNG and writes its
// pixels beside it as PATH.rgba: the width and the height (32-bit
// little-endian), then 4 bytes a pixel, RGBA, row by row from the top left.
#include "ui/dropped_picture_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool read_dropped_picture(const char* path, PngPicture& picture, std::string& why) {
    std::string pixels_path = std::string(path) + ".rgba";
    FILE* in = std::fopen(pixels_path.c_str(), "rb");
    if (!in) {
        why = "the browser could not decode the picture";
        return false;
    }
    uint8_t header[8];
    bool read = std::fread(header, 1, sizeof header, in) == sizeof header;
    uint32_t width = 0, height = 0;
    for (int k = 3; k >= 0; --k) {
        width = width << 8 | header[k];
        height = height << 8 | header[4 + k];
    }
    if (read && (width == 0 || height == 0 || width > DefaultPngLimits.max_side || height > DefaultPngLimits.max_side ||
                 uint64_t(width) * height > DefaultPngLimits.max_pixels)) {
        why = "the picture is " + std::to_string(width) + " x " + std::to_string(height) + ", too large or empty";
        std::fclose(in);
        return false;
    }
    if (read) {
        picture = PngPicture();
        picture.width = width;
        picture.height = height;
        picture.rgba.resize(size_t(width) * height * 4);
        read = std::fread(picture.rgba.data(), 1, picture.rgba.size(), in) == picture.rgba.size();
    }
    std::fclose(in);
    if (!read) why = "the browser's pixels of the picture are cut short";
    return read;
}
