#include "files/block_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "blocks/store.h"

static_assert(sizeof(BlockBank) == BlockBankBytes);
static_assert(sizeof(Palette) == PaletteBytes);

// The store as one sequence of 16-bit values, in file order: the cells of
// block 0 column by column, ..., then red, green, blue of entry 0, ...
static constexpr size_t BankValues = BlockBankBytes / 2;
static constexpr size_t FileValues = BlockFileSize / 2;

static int16_t& value_at(size_t index) {
    if (index < BankValues) return block_bank.blocks[index / CellsPerBlock].cells[index % CellsPerBlock];
    size_t p = index - BankValues;
    PaletteEntry& entry = palette.entries[p / 3];
    switch (p % 3) {
    case 0: return entry.red;
    case 1: return entry.green;
    default: return entry.blue;
    }
}

void encode_block_file(uint8_t image[BlockFileSize]) {
    for (size_t i = 0; i < FileValues; ++i) {
        uint16_t v = uint16_t(value_at(i));
        image[2 * i] = uint8_t(v & 0xFF);
        image[2 * i + 1] = uint8_t(v >> 8);
    }
}

static int16_t clamp_level(int16_t level) {
    return level < 0 ? 0 : level > HighestLevel ? HighestLevel : level;
}

void decode_block_file(const uint8_t* image, size_t length) {
    if (length > BlockFileSize) length = BlockFileSize;
    for (size_t i = 0; i < length; ++i) {
        int16_t& value = value_at(i / 2);
        uint16_t v = uint16_t(value);
        v = (i % 2 == 0) ? uint16_t((v & 0xFF00) | image[i]) : uint16_t((v & 0x00FF) | (image[i] << 8));
        value = int16_t(v);
    }
    // A level outside 0..63 would reach neither the display palette nor fit
    // its bar; it is clamped so that the stored palette, the display and the
    // sliders agree.
    for (PaletteEntry& entry : palette.entries) {
        entry.red = clamp_level(entry.red);
        entry.green = clamp_level(entry.green);
        entry.blue = clamp_level(entry.blue);
    }
}

static BlockFileWriter writer = nullptr;

void set_block_file_writer(BlockFileWriter w) { writer = w; }

static uint8_t file_image[BlockFileSize]; // static: file work allocates nothing

bool write_block_file(int fd) {
    encode_block_file(file_image);
    size_t done = 0;
    while (done < BlockFileSize) {
        ssize_t n = writer ? writer(fd, file_image + done, BlockFileSize - done)
                           : ::write(fd, file_image + done, BlockFileSize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void read_block_file(int fd) {
    size_t done = 0;
    while (done < BlockFileSize) {
        ssize_t n = ::read(fd, file_image + done, BlockFileSize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    decode_block_file(file_image, done);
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

bool save_block_file(const char* file_name) {
    char temporary[64];
    if (std::snprintf(temporary, sizeof temporary, ".%s.tmpXXXXXX", file_name) >= int(sizeof temporary))
        return false;

    // The new file gets the permission bits of the file it replaces, or
    // those of a newly created file.
    mode_t mode;
    struct stat existing;
    if (::stat(file_name, &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return false; // a folder or device of that name is in the way
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    open_block_file = ::mkstemp(temporary);
    if (open_block_file < 0) return false;
    bool saved = ::fchmod(open_block_file, mode) == 0 && write_block_file(open_block_file) &&
                 ::fsync(open_block_file) == 0;
    saved = (close_block_file() == 0) && saved;
    if (saved) saved = ::rename(temporary, file_name) == 0;
    if (!saved) {
        ::unlink(temporary);
        return false;
    }
    // Make the rename itself durable; a folder that cannot be synced does
    // not undo a save that has already replaced the file.
    int folder = ::open(".", O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool load_block_file(const char* file_name) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; it is
    // turned away below with everything else that is not a plain file.
    open_block_file = ::open(file_name, O_RDONLY | O_NONBLOCK);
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
