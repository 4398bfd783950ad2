#include "tamsel-blk/file_io.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "files/block_file.h"
#include "files/block_image.h"
#include "files/file_access.h"
#include "files/file_save.h"
#include "tamsel-blk/report.h"

namespace {

// Opens a file to read, or standard input for "-"; a folder is refused here,
// since reading one fails only later and less clearly.
int open_input(const std::string& name, std::string& error) {
    int fd = name == "-" ? STDIN_FILENO : open_to_read(name.c_str(), true);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        error = "is a folder";
        if (fd != STDIN_FILENO) ::close(fd);
        return -1;
    }
    return fd;
}

void close_input(int fd) {
    if (fd != STDIN_FILENO) ::close(fd);
}

} // namespace

bool read_block_input(const std::string& name, BlockFileContents& contents, std::string& error) {
    int fd = open_input(name, error);
    if (fd < 0) return false;
    uint8_t image[BlockFileSize];
    size_t length = read_block_image(fd, image);
    // Whatever follows the 14,496th byte is only counted.
    bool failed = false;
    for (size_t extra = 0;;) {
        uint8_t rest[4096];
        ssize_t n = ::read(fd, rest, sizeof rest);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            failed = true;
        }
        if (n <= 0) {
            length += extra;
            break;
        }
        extra += size_t(n);
    }
    close_input(fd);
    if (failed) return false;
    contents.bank = BlockBank{};
    contents.colours = default_palette;
    decode_block_image(image, length, contents.bank, contents.colours);
    contents.length = length;
    return true;
}

bool read_block_input_for_use(const std::string& name, BlockFileContents& contents, bool warn) {
    std::string error;
    std::string label = file_label(name);
    if (!read_block_input(name, contents, error)) {
        report(label, error);
        return false;
    }
    if (warn && contents.length != BlockFileSize)
        report(label, "warning: " + std::to_string(contents.length) + " bytes, not 14496; read as the editor reads it");
    Palette clamped = contents.colours;
    clamp_palette_levels(clamped);
    if (warn && std::memcmp(&clamped, &contents.colours, sizeof clamped) != 0)
        report(label, "warning: palette levels outside 0-63 are taken as the nearer of 0 and 63");
    contents.colours = clamped;
    return true;
}

bool read_text_input(const std::string& name, size_t limit, std::string& text, std::string& error) {
    int fd = open_input(name, error);
    if (fd < 0) return false;
    text.clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        if (text.size() > limit) {
            error = "is longer than " + std::to_string(limit) + " bytes";
            ok = false;
            break;
        }
    }
    close_input(fd);
    return ok;
}

bool read_picture_input(const std::string& name, const PngLimits& limits, PngPicture& picture, std::string& error) {
    int fd = open_input(name, error);
    if (fd < 0) return false;
    FILE* in = fd == STDIN_FILENO ? stdin : ::fdopen(fd, "rb");
    if (!in) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::string why;
    bool read = read_png(in, limits, picture, why);
    if (!read) error = "not a PNG picture that can be read: " + why;
    if (in != stdin) std::fclose(in);
    return read;
}

bool write_output(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
    if (name == "-") {
        if (!write_all(STDOUT_FILENO, bytes.data(), bytes.size())) {
            error = std::string("cannot be written: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    SaveResult saved = save_file_contents(name.c_str(), bytes.data(), bytes.size());
    if (saved.not_a_plain_file) {
        error = "cannot be saved: it is not a plain file";
        return false;
    }
    if (!saved) {
        error = std::string("cannot be saved: ") + std::strerror(saved.error) + "; nothing was written";
        return false;
    }
    return true;
}

std::vector<uint8_t> block_file_bytes(const BlockBank& bank, const Palette& colours) {
    std::vector<uint8_t> bytes(BlockFileSize);
    encode_block_image(bank, colours, bytes.data());
    return bytes;
}
