/*
 * Moves whole files between disk or the standard streams and memory for the commands, with "-"
 * standing for standard input or output. Inputs pass through open_input, which refuses folders;
 * block and board files are then read under InputLimit, and pictures go to read_png as a stream.
 * Block bytes are decoded by read_block_input, and read_block_input_for_use adds the warnings and
 * the clamped palette that drawing and saving rely on. Most failures come back as a false result
 * with a text for the caller to report, but read_block_input_for_use and write_standard_output
 * report their own.
 */
#include "tamsel-blk/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "blocks/board.h"
#include "files/block_file.h"
#include "files/block_image.h"
#include "files/file_access.h"
#include "files/file_save.h"
#include "tamsel-blk/report.h"

namespace {

// Opens a file to read, or standard input for "-"; a folder is refused here,
// since reading one fails only later and less clearly.
int open_input(const std::string& name, std::string& error) {
    // A negative descriptor leaves the reason in errno, so it is read before any other call can
    // change it.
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

// Standard input belongs to the whole process, so it stays open; descriptors that open_input
// opened are closed.
void close_input(int fd) {
    if (fd != STDIN_FILENO) ::close(fd);
}

// Reads up to `limit` + 1 bytes of fd into `bytes`, a piece at a time (a
// block file takes one): one byte more than allowed tells an input that is
// too long, without reading on to an end that may never come.
bool read_limited(int fd, size_t limit, std::string& bytes, std::string& error) {
    bytes.clear();
    char piece[1 << 16];
    while (bytes.size() <= limit) {
        // With a limit of 10 this asks for at most 11 bytes. An input of 10 comes up one short and
        // is accepted; one of 11 fills the request, ends the loop and is refused as too long.
        size_t wanted = std::min(sizeof piece, limit + 1 - bytes.size());
        // A short count can mean the end of the input or a failed read. Clearing errno first lets
        // the test below tell them apart, as a leftover value would turn a normal end into an
        // error.
        errno = 0;
        size_t got = repeat_until_done(wanted, [&](size_t from) { return ::read(fd, piece + from, wanted - from); });
        bytes.append(piece, got);
        if (got == wanted) continue;
        if (errno != 0) {
            error = std::strerror(errno);
            return false;
        }
        return true; // the end of the input
    }
    error = "is longer than " + std::to_string(limit) + " bytes";
    return false;
}

// The array also holds a closing null, which makes it nine bytes, so the eight that count are
// given separately.
constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr size_t PngSignatureLength = 8;

} // namespace

// On failure the message already carries the file's label, and contents is left untouched, since
// it is assigned only after the input has been read and found not to be a PNG.
bool read_block_input(const std::string& name, BlockFileContents& contents, std::string& message) {
    std::string label = file_label(name), error, bytes;
    int fd = open_input(name, error);
    bool read = fd >= 0 && read_limited(fd, InputLimit, bytes, error);
    if (fd >= 0) close_input(fd);
    if (!read) {
        message = label + ": " + error;
        return false;
    }
    // A picture where a block file belongs would be read as blocks of noise.
    if (bytes.compare(0, PngSignatureLength, PngSignature, PngSignatureLength) == 0) {
        message = label + " is a PNG picture; tamsel-blk import makes a block file from it";
        return false;
    }
    // Bank and palette get fresh values before decoding, so nothing from an earlier use of
    // contents shows through.
    contents.bank = BlockBank{};
    contents.colours = default_palette;
    // Whatever follows the 14,496th byte is only counted.
    decode_block_image(reinterpret_cast<const uint8_t*>(bytes.data()), std::min(bytes.size(), BlockFileSize),
                       contents.bank, contents.colours);
    // The full length read is kept, not the part decoded, so that callers can tell a short or long
    // file from one of BlockFileSize bytes.
    contents.length = bytes.size();
    return true;
}

bool read_block_input_for_use(const std::string& name, BlockFileContents& contents, bool warn) {
    std::string message;
    std::string label = file_label(name);
    if (!read_block_input(name, contents, message)) {
        // The subject is empty because the message names the file itself.
        report("", message);
        return false;
    }
    if (warn && contents.length != BlockFileSize)
        report(label, "warning: " + std::to_string(contents.length) + " bytes, not 14496; read as the editor reads it");
    // Clamping a copy lets the comparison below find out whether any level changed. The clamped
    // palette is stored even when warn is false, which silences only the messages.
    Palette clamped = contents.colours;
    clamp_palette_levels(clamped);
    if (warn && std::memcmp(&clamped, &contents.colours, sizeof clamped) != 0)
        report(label, "warning: palette levels outside 0-63 are taken as the nearer of 0 and 63");
    contents.colours = clamped;
    return true;
}

bool read_small_input(const std::string& name, std::string& bytes, std::string& error) {
    int fd = open_input(name, error);
    if (fd < 0) return false;
    bool read = read_limited(fd, InputLimit, bytes, error);
    close_input(fd);
    return read;
}

bool read_picture_input(const std::string& name, const PngLimits& limits, PngPicture& picture, std::string& error) {
    int fd = open_input(name, error);
    if (fd < 0) return false;
    // fdopen hands the descriptor to the stream, so fclose later closes both. If fdopen fails, the
    // descriptor is still ours and must be closed here.
    FILE* in = fd == STDIN_FILENO ? stdin : ::fdopen(fd, "rb");
    if (!in) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    bool read = read_png(in, limits, picture, error);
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
    // The special outcomes are tested before the general failure, whose text says that nothing was
    // written; that would be untrue for a file that was written but not synced, or one left
    // damaged. A save that is not durable also returns false, although the new contents are in
    // place.
    SaveResult saved = save_file_contents(name.c_str(), bytes.data(), bytes.size());
    if (saved.not_a_plain_file) {
        error = "cannot be saved: it is not a plain file";
        return false;
    }
    if (saved.not_durable) {
        error = std::string("written, but its folder could not be synced: ") + std::strerror(saved.error) +
                "; a power cut may still bring back the earlier file";
        return false;
    }
    if (saved.damaged) {
        error = std::string("cannot be saved: ") + std::strerror(saved.error) +
                "; writing its old contents back failed too, so the file is damaged: its old contents are kept in " +
                saved.old_kept + ", the new ones " +
                (saved.new_kept[0] ? std::string("in ") + saved.new_kept : std::string("could not be kept"));
        return false;
    }
    if (!saved) {
        error = std::string("cannot be saved: ") + std::strerror(saved.error) + "; nothing was written";
        return false;
    }
    return true;
}

bool write_standard_output(const std::string& text) {
    if (write_all(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(text.data()), text.size())) return true;
    report(file_label("-", true), std::string("cannot be written: ") + std::strerror(errno));
    return false;
}

// "maps/CITY.BLK" gives "CITY.BLK"; a path without a separator is returned whole, and one that
// ends in a separator gives an empty name.
std::string base_name(const std::string& path) {
    const char* separator = last_path_separator(path.c_str());
    return separator ? std::string(separator + 1) : path;
}

std::vector<uint8_t> block_file_bytes(const BlockBank& bank, const Palette& colours) {
    std::vector<uint8_t> bytes(BlockFileSize);
    encode_block_image(bank, colours, bytes.data());
    return bytes;
}

static bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Folds only the letters A to Z, whatever the locale; other bytes must match exactly.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
    for (size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != lower(b[k])) return false;
    return true;
}

BoardInput read_board_input(const std::string& name, Board& into, std::string& what) {
    std::string bytes;
    if (!read_small_input(name, bytes, what)) return BoardInput::Unreadable;
    BoardTextError problem = parse_board_text(bytes.data(), bytes.size(), into);
    if (problem.problem == BoardTextProblem::None) return BoardInput::Read;
    char text[96];
    describe_board_text_error(problem, text, sizeof text);
    what = text;
    return BoardInput::NotABoard;
}

std::string board_file_beside(const std::string& block_file) {
    const char* separator = last_path_separator(block_file.c_str());
    // For "maps/CITY.BLK" this is 5, so the folder is "maps/" with its separator and can be joined
    // to a name directly. Without a separator it is 0 and the folder is empty.
    size_t name_at = separator ? size_t(separator - block_file.c_str()) + 1 : 0;
    std::string folder = block_file.substr(0, name_at), name = block_file.substr(name_at);
    // The strict comparison keeps a name that is nothing but the extension from becoming empty.
    if (name.size() > ExtensionLength &&
        same_ignoring_case(name.substr(name.size() - ExtensionLength), BlockFileExtension))
        name.resize(name.size() - ExtensionLength);
    name += BoardFileExtension;
    struct stat info;
    // The exact name wins; the folder is searched for other spellings of its case only when that
    // is absent.
    if (::stat((folder + name).c_str(), &info) == 0) return folder + name;
    // An empty folder means the current one, which opendir needs as "."; the returned path still
    // goes without it.
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing) return "";
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        std::string candidate = entry->d_name;
        // Of several matches the smallest in byte order is taken, so the result does not depend on
        // the order of the listing: "City.brd" comes before "city.brd".
        if (same_ignoring_case(candidate, name) && (found.empty() || candidate < found)) found = candidate;
    }
    ::closedir(listing);
    return found.empty() ? "" : folder + found;
}
