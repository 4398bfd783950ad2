#include "files/block_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "blocks/store.h"
#include "files/file_access.h"
#include "files/file_calls.h"
#include "files/file_save.h"

static uint8_t file_image[BlockFileSize]; // static: file work allocates nothing

bool read_block_image(int fd, uint8_t image[BlockFileSize], size_t& length) {
    int failed = 0;
    length = repeat_until_done(BlockFileSize, [&](size_t from) {
        ssize_t n = file_calls::read(fd, image + from, BlockFileSize - from);
        if (n < 0 && errno != EINTR) failed = errno;
        return n;
    });
    // Stopped early: at the end of the file, or by an error.
    errno = failed;
    return failed == 0;
}

bool read_block_file(int fd) {
    // The whole file is read before the store changes, so that a read that
    // fails part-way leaves the work as it was rather than part old, part
    // file. A file that is only short is read as far as it goes.
    size_t length = 0;
    if (!read_block_image(fd, file_image, length)) return false;
    decode_block_image(file_image, length, block_bank, palette);
    // A level outside 0..63 would reach neither the display palette nor fit
    // its bar; it is clamped so that the stored palette, the display and the
    // sliders agree.
    clamp_palette_levels(palette);
    return true;
}

// The one block file a command may have open, so that the exit can close it.
static int open_block_file = -1;

void close_open_block_files() {
    if (open_block_file >= 0) {
        file_calls::close(open_block_file);
        open_block_file = -1;
    }
}

static int close_block_file() {
    int fd = open_block_file;
    open_block_file = -1;
    return file_calls::close(fd);
}

SaveResult save_block_file(const char* file_name) {
    encode_block_image(block_bank, palette, file_image);
    return save_file_contents(name_in_folder(file_name), file_image, BlockFileSize);
}

bool load_block_file(const char* file_name) {
    // A named pipe is opened without waiting for a writer; it is turned away
    // below with everything else that is not a plain file.
    open_block_file = open_to_read(name_in_folder(file_name), false);
    if (open_block_file < 0) return false;
    struct stat info;
    if (::fstat(open_block_file, &info) != 0 || !S_ISREG(info.st_mode)) {
        close_block_file();
        return false;
    }
    bool read = read_block_file(open_block_file);
    close_block_file();
    return read;
}

static bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}

bool fits_editor_name(const char* name) {
    size_t length = std::strlen(name);
    if (length <= size_t(ExtensionLength) || length > size_t(LongestNameStem + ExtensionLength)) return false;
    size_t stem = length - ExtensionLength;
    for (size_t i = 0; i < stem; ++i)
        if (!is_name_character(name[i])) return false;
    return strncasecmp(name + stem, BlockFileExtension, ExtensionLength) == 0;
}
