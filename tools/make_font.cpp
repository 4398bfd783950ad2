// make_font <font.psf[.gz]> [<fallback font.psf[.gz]>...] <out.cpp>
//
// Builds the editor's 8 x 16 code page 437 font from Linux console fonts.
// A console font's glyphs are in its own order, so each glyph is found
// through the font's Unicode table: for every code page 437 code the glyph
// whose table entry lists that code's Unicode character is taken, from the
// first font given that has one. Fallback fonts matter because a console
// font of 512 glyphs may lack characters or draw several with one glyph
// (Uni2-VGA16 draws the double-line box characters with single lines). PSF1
// and PSF2 fonts are read; gzip-compressed files are unpacked by running gzip.
//
// The output is a C++ source that defines font_glyphs (devices/font.h).
#include "devices/cp437.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

constexpr int Codes = 256;
constexpr int Width = 8;
constexpr int Height = 16;
constexpr int Space = 0x20;

struct Font {
    const char* path = nullptr;
    std::vector<uint8_t> data; // the unpacked file
    int glyph_count = 0;
    int bytes_per_glyph = 0;
    const uint8_t* glyphs = nullptr;  // glyph_count * bytes_per_glyph bytes of data
    std::map<uint32_t, int> glyph_of; // code point -> first glyph that shows it
};

[[noreturn]] static void fail(const char* format, const char* argument) {
    std::fprintf(stderr, "make_font: ");
    std::fprintf(stderr, format, argument);
    std::fprintf(stderr, "\n");
    std::exit(1);
}

// The whole file, unpacked. gzip runs without a shell, so no path needs
// quoting; "-f" passes an uncompressed font through unchanged.
static std::vector<uint8_t> read_font_file(const char* path) {
    if (access(path, R_OK) != 0) fail("cannot read the font file %s", path);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) fail("cannot create a pipe: %s", std::strerror(errno));
    pid_t child = fork();
    if (child < 0) fail("cannot start gzip: %s", std::strerror(errno));
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execlp("gzip", "gzip", "-dcf", "--", path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        data.insert(data.end(), buffer, buffer + got);
    }
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("gzip could not unpack %s", path);
    return data;
}

static uint32_t read_le32(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Notes a code point for a glyph unless an earlier glyph already shows it.
static void note(Font& font, uint32_t code_point, int glyph) { font.glyph_of.emplace(code_point, glyph); }

// PSF1: 4-byte header, 256 or 512 glyphs 8 pixels wide, then per glyph a
// list of 16-bit little-endian code points ended by 0xFFFF. 0xFFFE starts
// the glyph's combining sequences, which do not name single characters.
static void parse_psf1(const std::vector<uint8_t>& data, Font& font, const char* path) {
    if (data.size() < 4) fail("%s is too short for a PSF1 font", path);
    uint8_t mode = data[2];
    font.glyph_count = (mode & 0x01) ? 512 : 256;
    font.bytes_per_glyph = data[3];
    if (font.bytes_per_glyph != Height) fail("%s is not an 8 x 16 font", path);
    size_t table_start = 4 + static_cast<size_t>(font.glyph_count) * font.bytes_per_glyph;
    if (data.size() < table_start) fail("%s is cut short in its glyphs", path);
    font.glyphs = data.data() + 4;
    if (!(mode & 0x02)) fail("%s has no Unicode table, so its glyphs cannot be matched to characters", path);
    size_t at = table_start;
    for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > data.size()) fail("%s is cut short in its Unicode table", path);
            uint16_t value = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
            at += 2;
            if (value == 0xFFFF) break;
            if (value == 0xFFFE)
                in_sequence = true;
            else if (!in_sequence)
                note(font, value, glyph);
        }
    }
}

// Decodes one UTF-8 character at data[at], or returns false if it is malformed.
static bool decode_utf8(const std::vector<uint8_t>& data, size_t& at, uint32_t& code_point) {
    uint8_t lead = data[at];
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0 || at + 1 + extra > data.size()) return false;
    code_point = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        uint8_t next = data[at + i];
        if ((next & 0xC0) != 0x80) return false;
        code_point = code_point << 6 | (next & 0x3F);
    }
    at += 1 + extra;
    return true;
}

// PSF2: 32-byte header of little-endian words (magic, version, header size,
// flags, glyph count, bytes per glyph, height, width); the Unicode table
// gives per glyph UTF-8 characters ended by 0xFF, with 0xFE starting the
// combining sequences.
static void parse_psf2(const std::vector<uint8_t>& data, Font& font, const char* path) {
    if (data.size() < 32) fail("%s is too short for a PSF2 font", path);
    uint32_t header_size = read_le32(&data[8]);
    uint32_t flags = read_le32(&data[12]);
    uint32_t count = read_le32(&data[16]);
    uint32_t glyph_bytes = read_le32(&data[20]);
    uint32_t height = read_le32(&data[24]);
    uint32_t width = read_le32(&data[28]);
    if (width != Width || height != Height || glyph_bytes != Height) fail("%s is not an 8 x 16 font", path);
    if (count == 0 || count > 65536 || header_size < 32) fail("%s has a malformed PSF2 header", path);
    size_t table_start = header_size + static_cast<size_t>(count) * glyph_bytes;
    if (data.size() < table_start) fail("%s is cut short in its glyphs", path);
    font.glyph_count = static_cast<int>(count);
    font.bytes_per_glyph = static_cast<int>(glyph_bytes);
    font.glyphs = data.data() + header_size;
    if (!(flags & 0x01)) fail("%s has no Unicode table, so its glyphs cannot be matched to characters", path);
    size_t at = table_start;
    for (int glyph = 0; glyph < font.glyph_count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at >= data.size()) fail("%s is cut short in its Unicode table", path);
            if (data[at] == 0xFF) {
                ++at;
                break;
            }
            if (data[at] == 0xFE) {
                in_sequence = true;
                ++at;
                continue;
            }
            uint32_t code_point;
            if (!decode_utf8(data, at, code_point)) fail("%s has malformed UTF-8 in its Unicode table", path);
            if (!in_sequence) note(font, code_point, glyph);
        }
    }
}

// The glyph showing a code point in the first font that has one, or null.
static const uint8_t* find_glyph(const std::vector<Font>& fonts, uint32_t code_point, const char** font_path) {
    for (const Font& font : fonts) {
        auto found = font.glyph_of.find(code_point);
        if (found != font.glyph_of.end()) {
            *font_path = font.path;
            return font.glyphs + static_cast<size_t>(found->second) * font.bytes_per_glyph;
        }
    }
    return nullptr;
}

// Code page 437 characters that Unicode has twice: where a font lacks the
// character the code page table names, it may have the other one. The PC's
// 0x10 and 0x11 are the solid triangles that fonts file under U+25B6/U+25C0.
static const uint8_t* find_look_alike(const std::vector<Font>& fonts, uint32_t code_point, const char** font_path) {
    static const uint32_t look_alikes[][2] = {{0x25BA, 0x25B6}, {0x25C4, 0x25C0}};
    for (const auto& pair : look_alikes)
        if (pair[0] == code_point) return find_glyph(fonts, pair[1], font_path);
    return nullptr;
}

// Block elements are pure geometry, so fonts that lack them (Uni2-VGA16 has
// only the light and medium shade and the full block) still get them: the
// half blocks split the cell, and the dark shade is the complement of the
// fonts' own light shade so that the three shades stay one family.
static bool draw_block_element(uint32_t code_point, const std::vector<Font>& fonts, uint8_t glyph[Height]) {
    const char* ignored;
    const uint8_t* light = find_glyph(fonts, 0x2591, &ignored);
    for (int row = 0; row < Height; ++row) {
        switch (code_point) {
        case 0x2580: glyph[row] = row < Height / 2 ? 0xFF : 0x00; break; // upper half
        case 0x2584: glyph[row] = row < Height / 2 ? 0x00 : 0xFF; break; // lower half
        case 0x258C: glyph[row] = 0xF0; break;                           // left half
        case 0x2590: glyph[row] = 0x0F; break;                           // right half
        case 0x2593:                                                     // dark shade
            if (!light) return false;
            glyph[row] = static_cast<uint8_t>(~light[row]);
            break;
        default: return false;
        }
    }
    return true;
}

static bool write_source(const char* path, const uint8_t glyphs[Codes][Height], const char* font_path) {
    FILE* out = std::fopen(path, "w");
    if (!out) return false;
    std::fprintf(out,
                 "// Generated by tools/make_font from %s; do not edit.\n"
                 "#include \"devices/font.h\"\n\n"
                 "const uint8_t font_glyphs[256][16] = {\n",
                 font_path);
    for (int code = 0; code < Codes; ++code) {
        std::fprintf(out, "    {");
        for (int row = 0; row < Height; ++row)
            std::fprintf(out, "0x%02X%s", glyphs[code][row], row + 1 < Height ? ", " : "");
        std::fprintf(out, "}, // 0x%02X U+%04X\n", code, cp437_to_unicode[code]);
    }
    std::fprintf(out, "};\n");
    bool written = !std::ferror(out);
    return std::fclose(out) == 0 && written;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_font <font.psf[.gz]> [<fallback font.psf[.gz]>...] <out.cpp>\n");
        return 2;
    }
    const char* out_path = argv[argc - 1];

    std::vector<Font> fonts(argc - 2);
    for (int i = 0; i < argc - 2; ++i) {
        Font& font = fonts[i];
        font.path = argv[i + 1];
        font.data = read_font_file(font.path);
        const std::vector<uint8_t>& data = font.data;
        if (data.size() >= 2 && data[0] == 0x36 && data[1] == 0x04)
            parse_psf1(data, font, font.path);
        else if (data.size() >= 4 && read_le32(data.data()) == 0x864AB572)
            parse_psf2(data, font, font.path);
        else
            fail("%s is not a PSF font", font.path);
    }

    static uint8_t glyphs[Codes][Height] = {};
    std::string missing, drawn, from_fallback, look_alike;
    // Code 0 stays blank: it is the empty cell, not a character.
    for (int code = 1; code < Codes; ++code) {
        char entry[32];
        std::snprintf(entry, sizeof entry, " 0x%02X(U+%04X)", code, cp437_to_unicode[code]);
        const char* font_path = nullptr;
        if (const uint8_t* found = find_glyph(fonts, cp437_to_unicode[code], &font_path)) {
            std::memcpy(glyphs[code], found, Height);
            if (font_path != fonts[0].path) from_fallback += entry;
        } else if (const uint8_t* alike = find_look_alike(fonts, cp437_to_unicode[code], &font_path)) {
            std::memcpy(glyphs[code], alike, Height);
            look_alike += entry;
        } else if (draw_block_element(cp437_to_unicode[code], fonts, glyphs[code])) {
            drawn += entry;
        } else {
            missing += entry;
        }
    }
    // The space must draw nothing whatever the font's own space looks like,
    // since clearing the screen writes spaces.
    for (int row = 0; row < Height; ++row) {
        if (glyphs[Space][row] != 0) {
            std::fprintf(stderr, "make_font: warning: the font's space is not blank; blanking it\n");
            break;
        }
    }
    std::memset(glyphs[Space], 0, Height);
    if (!from_fallback.empty())
        std::fprintf(stderr, "make_font: note: taken from the fallback fonts:%s\n", from_fallback.c_str());
    if (!look_alike.empty())
        std::fprintf(stderr, "make_font: note: drawn with the look-alike character of the fonts:%s\n",
                     look_alike.c_str());
    if (!drawn.empty())
        std::fprintf(stderr, "make_font: note: the fonts lack these block elements, drawn instead:%s\n", drawn.c_str());
    if (!missing.empty())
        std::fprintf(stderr, "make_font: warning: the fonts lack these characters, drawn blank:%s\n", missing.c_str());

    std::string sources;
    for (const Font& font : fonts) sources += std::string(sources.empty() ? "" : ", ") + font.path;
    if (!write_source(out_path, glyphs, sources.c_str())) {
        std::remove(out_path);
        fail("cannot write %s", out_path);
    }
    return 0;
}
