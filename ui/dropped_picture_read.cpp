/*
 * Opens the file in binary and closes it whether or not read_png succeeds; a failed open gives
 * errno's text.
 */
#include "ui/dropped_picture_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool read_dropped_picture(const char* path, PngPicture& picture, std::string& why) {
    FILE* in = std::fopen(path, "rb");
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    bool read = read_png(in, DefaultPngLimits, picture, why);
    std::fclose(in);
    return read;
}
