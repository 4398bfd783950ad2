// How a dropped picture is read into RGBA, where the systems differ: the
// desktop reads the PNG itself with libpng (dropped_picture_read.cpp); the
// page has the browser decode it and reads the pixels the page wrote beside
// it (dropped_picture_read_web.cpp).
#pragma once

#include <string>

#include "pictures/block_png.h"

// The picture dropped at `path`, within DefaultPngLimits; false with `why`.
bool read_dropped_picture(const char* path, PngPicture& picture, std::string& why);
