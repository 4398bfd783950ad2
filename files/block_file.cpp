#include "files/block_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "blocks/store.h"
#include "files/file_save.h"

static uint8_t file_image[BlockFileSize]; // static: file work allocates nothing

size_t read_block_image(int fd, uint8_t image[BlockFileSize]) {
    return repeat_until_done(BlockFileSize,
                             [&](size_t from) { return ::read(fd, image + from, BlockFileSize - from); });
}

void read_block_file(int fd) {
    size_t length = read_block_image(fd, file_image);
    decode_block_image(file_image, length, block_bank, palette);
    // A level outside 0..63 would reach neither the display palette nor fit
    // its bar; it is clamped so that the stored palette, the display and the
    // sliders agree.
    clamp_palette_levels(palette);
}

// The one block file a command may have open, so that the exit can close it.
static int open_block_file = -1;

void close_open_block_files() {
    if (open_block_file >= 0) {
        ::close(open_block_file);
        open_block_file = -1;
    }
}

static int close_block_file() {
    int fd = open_block_file;
    open_block_file = -1;
    return ::close(fd);
}

static bool same_ignoring_case(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

// The name a typed file name stands for in the current folder: the name
// itself where something of that name exists, else the first name (in byte
// order) that equals it ignoring the case of ASCII letters, so that a
// "forest.blk" from another machine is the FOREST.BLK the user types; else
// the name itself.
static const char* name_in_folder(const char* file_name) {
    static char found[256];
    struct stat info;
    if (::lstat(file_name, &info) == 0 || errno != ENOENT) return file_name;
    DIR* folder = ::opendir(".");
    if (!folder) return file_name;
    bool any = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (!same_ignoring_case(entry->d_name, file_name)) continue;
        if (any && std::strcmp(entry->d_name, found) >= 0) continue;
        std::snprintf(found, sizeof found, "%s", entry->d_name);
        any = true;
    }
    ::closedir(folder);
    return any ? found : file_name;
}

SaveResult save_block_file(const char* file_name) {
    encode_block_image(block_bank, palette, file_image);
    return save_file_contents(name_in_folder(file_name), file_image, BlockFileSize);
}

bool load_block_file(const char* file_name) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; it is
    // turned away below with everything else that is not a plain file.
    open_block_file = ::open(name_in_folder(file_name), O_RDONLY | O_NONBLOCK);
    if (open_block_file < 0) return false;
    struct stat info;
    if (::fstat(open_block_file, &info) != 0 || !S_ISREG(info.st_mode)) {
        close_block_file();
        return false;
    }
    read_block_file(open_block_file);
    close_block_file();
    return true;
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
