/*
 * Turns the facts beside a recovery copy into lines of text and back. The writer escapes the
 * folder and name and appends checksums and boards as far as checksum_count says. The reader
 * clears the facts, takes one line at a time and gives up at the first malformed value, so after a
 * false result the facts may be half filled. Escaping keeps line breaks out of values, which lets
 * the reader split on them before it decodes anything.
 */
#include "recovery/sidecar.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* FirstLine = "Tamsel recovery copy";
constexpr const char* ChecksumPrefix = "fnv1a64:";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Wants the prefix and exactly 16 hex digits, which fill the 64 bits without overflow. Each digit
// shifts the earlier ones up by four bits: after "1f" the value is 1 * 16 + 15 = 31.
bool parse_checksum(const char* value, size_t length, uint64_t& checksum) {
    size_t prefix = std::strlen(ChecksumPrefix);
    if (length != prefix + 16 || std::strncmp(value, ChecksumPrefix, prefix) != 0) return false;
    checksum = 0;
    for (size_t i = prefix; i < length; ++i) {
        int digit = hex_value(value[i]);
        if (digit < 0) return false;
        checksum = checksum << 4 | uint64_t(digit);
    }
    return true;
}

// A board as the sidecar's value: its text without the line ends.
void format_board_value(const Board& of, char value[PlacesOnBoard + 1]) {
    char text[BoardTextLength + 1];
    format_board_text(of, text);
    int at = 0;
    for (size_t i = 0; i < BoardTextLength; ++i)
        if (text[i] != '\n') value[at++] = text[i];
    value[at] = 0;
}

bool parse_board_value(const char* value, size_t length, Board& into) {
    if (length != size_t(PlacesOnBoard)) return false;
    char text[BoardTextLength];
    for (int row = 0; row < BoardSide; ++row) {
        // Puts back the line ends that format_board_value left out, since parse_board_text expects
        // them. With rows of 10, row 1 comes from offset 10 and goes to offset 11, its line end to
        // 21.
        std::memcpy(text + row * (BoardSide + 1), value + row * BoardSide, BoardSide);
        text[row * (BoardSide + 1) + BoardSide] = '\n';
    }
    return parse_board_text(text, BoardTextLength, into).problem == BoardTextProblem::None;
}

} // namespace

void escape_sidecar_value(const char* text, char* out, size_t room) {
    size_t at = 0;
    // Goes on only while a whole %XX and the ending zero still fit, so a cut never splits an
    // escape.
    for (; *text && at + 4 < room; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        if (c < 0x20 || c == '%' || c == 0x7f)
            at += size_t(std::snprintf(out + at, room - at, "%%%02X", c));
        else
            out[at++] = char(c);
    }
    out[at] = 0;
}

bool unescape_sidecar_value(const char* text, size_t length, char* out, size_t room) {
    size_t at = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie within the value: "%4" at its end is refused, not completed
            // from the next line.
            if (i + 2 >= length) return false;
            int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) return false;
            c = char(high * 16 + low);
            i += 2;
        }
        // A decoded zero (%00) is refused because it would silently end the string early.
        if (c == 0 || at + 1 >= room) return false;
        out[at++] = c;
    }
    out[at] = 0;
    return true;
}

uint64_t recovery_checksum(const uint8_t* data, size_t length) {
    // The standard FNV-1a start value and prime, with the XOR before the multiply. Changing any of
    // these would make checksums in existing sidecars stop matching their copies.
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

int format_sidecar(const SidecarFacts& facts, char* text, size_t room) {
    // Three times the size holds a value whose every byte becomes %XX. Being static, this buffer
    // is shared by all calls, so two must not run at once.
    static char folder[3 * RecoveryPathSize + 1];
    char name[3 * RecoveryNameSize + 1];
    escape_sidecar_value(facts.folder, folder, sizeof folder);
    escape_sidecar_value(facts.name, name, sizeof name);
    // The fraction is padded to nine digits: 1000000005 ns is written as 1.000000005, which reads
    // back as the same number.
    int length = std::snprintf(text, room, "%s\nfolder=%s\nname=%s\ntime=%" PRId64 ".%09" PRId64 "\nprocess=%ld\n",
                               FirstLine, folder, name, facts.written_ns / 1000000000, facts.written_ns % 1000000000,
                               facts.process);
    static const char* const keys[2] = {"checksum", "previous_checksum"};
    for (int i = 0; i < facts.checksum_count && i < 2; ++i) {
        // snprintf returns the length it wanted, even when it cut the text. Checking before each
        // append keeps room - length from wrapping round to a huge size.
        if (length < 0 || size_t(length) >= room) return -1;
        length += std::snprintf(text + length, room - size_t(length), "%s=%s%016" PRIx64 "\n", keys[i], ChecksumPrefix,
                                facts.checksums[i]);
    }
    static const char* const board_keys[2] = {"board", "previous_board"};
    for (int i = 0; i < facts.checksum_count && i < 2; ++i) {
        if (length < 0 || size_t(length) >= room) return -1;
        char value[PlacesOnBoard + 1];
        format_board_value(facts.boards[i], value);
        length += std::snprintf(text + length, room - size_t(length), "%s=%s\n", board_keys[i], value);
    }
    if (length < 0 || size_t(length) >= room) return -1;
    return length;
}

bool parse_sidecar(const char* text, SidecarFacts& facts) {
    bool has_folder = false, has_time = false;
    facts = SidecarFacts();
    const char* line = text;
    bool first = true;
    while (*line) {
        const char* end = std::strchr(line, '\n');
        if (!end) return false; // every line of a whole sidecar ends in a line break
        size_t line_length = size_t(end - line);
        if (first) {
            if (line_length != std::strlen(FirstLine) || std::strncmp(line, FirstLine, line_length) != 0) return false;
            first = false;
        } else if (const char* equals = static_cast<const char*>(std::memchr(line, '=', line_length))) {
            size_t key = size_t(equals - line);
            const char* value = equals + 1;
            size_t value_length = line_length - key - 1;
            // Comparing the length as well keeps a key that is only the beginning of a known one
            // from matching.
            auto is = [&](const char* name) { return key == std::strlen(name) && std::strncmp(line, name, key) == 0; };
            if (is("folder")) {
                has_folder = unescape_sidecar_value(value, value_length, facts.folder, sizeof facts.folder);
                if (!has_folder) return false;
            } else if (is("name")) {
                if (!unescape_sidecar_value(value, value_length, facts.name, sizeof facts.name)) return false;
            } else if (is("time")) {
                long long seconds = 0, nanoseconds = 0;
                int used = 0;
                // %n gives the characters read, so anything left after the number makes the line
                // invalid.
                if (std::sscanf(value, "%lld.%9lld%n", &seconds, &nanoseconds, &used) != 2 ||
                    size_t(used) != value_length)
                    return false;
                facts.written_ns = int64_t(seconds) * 1000000000 + nanoseconds;
                has_time = true;
            } else if (is("process")) {
                facts.process = std::strtol(value, nullptr, 10);
            } else if (is("checksum") || is("previous_checksum")) {
                // Checksums fill the slots in the order of their lines, whichever key they carry,
                // so the current one must come before the previous one, as format_sidecar writes
                // them. A third is refused before it could overrun the array.
                if (facts.checksum_count == 2 ||
                    !parse_checksum(value, value_length, facts.checksums[facts.checksum_count]))
                    return false;
                ++facts.checksum_count;
            } else if (is("board") || is("previous_board")) {
                // Boards go by key instead, so their order does not matter.
                if (!parse_board_value(value, value_length, facts.boards[is("board") ? 0 : 1])) return false;
            }
        }
        line = end + 1;
    }
    // Empty text never clears `first`, so it fails here too.
    return !first && has_folder && has_time;
}
