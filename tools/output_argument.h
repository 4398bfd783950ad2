// The one argument that make_icons, make_screenshot and make_sample_blocks
// take, argv[1]: where to write what they make.
#pragma once

#include <cstdio>
#include <cstdlib>

// With any other number of arguments than one: "usage: PROGRAM OUTPUT" on
// standard error, and the tool ends with status 2.
inline void require_output_argument(int argc, const char* program, const char* output) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s %s\n", program, output);
        std::exit(2);
    }
}
