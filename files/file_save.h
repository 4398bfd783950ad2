// Saving a file's whole contents under a path without ever leaving a damaged
// or half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Replaces (or creates) the file at `path` with `length` bytes of `data`.
// On any failure the earlier file is left exactly as it was, no temporary
// file is left behind, and the result is false.
bool save_file_contents(const char* path, const uint8_t* data, size_t length);

// The write that saving uses; tests replace it to inject failures.
using FileWriter = ssize_t (*)(int fd, const void* data, size_t length);
void set_file_writer(FileWriter writer); // nullptr: the real write

// Writes all `length` bytes to fd through the writer above, retrying short
// writes. False on any failure.
bool write_all(int fd, const uint8_t* data, size_t length);
