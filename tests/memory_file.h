// Streams over bytes in memory for the tests, on every system: a temporary
// file that the C library removes when it is closed (fmemopen and
// open_memstream are not everywhere).
#pragma once

#include <cstdio>
#include <string>

// A stream to read `length` bytes of `data` from, at its start; null when no
// temporary file can be made.
inline FILE* stream_of_bytes(const void* data, size_t length) {
    // Windows' tmpfile makes a file of its own name in the temporary folder,
    // where test programs running side by side now and then take the same
    // name at once; another try takes the next.
    FILE* file = nullptr;
    for (int attempt = 0; attempt < 5 && !file; ++attempt) file = std::tmpfile();
    if (!file) return nullptr;
    // No bytes: nothing to write (and `data` may then be null, which fwrite
    // must not be given).
    if (length > 0 && std::fwrite(data, 1, length, file) != length) {
        std::fclose(file);
        return nullptr;
    }
    std::rewind(file);
    return file;
}

// Everything written to `file` (a std::tmpfile), read back; closes it.
inline std::string bytes_written(FILE* file) {
    std::string text;
    std::fflush(file);
    std::rewind(file);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}
