#include "pictures/palette_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "devices/colour_levels.h"
#include "files/block_image.h"

// What a file in no known form is told.
static const char UnknownForm[] =
    "not a palette in a known form (GIMP, JASC, RIFF, ACT, Paint.NET, hex lines, JSON, block file)";

std::string hex_colour(const PaletteEntry& e) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", eight_bit_value(e.red), eight_bit_value(e.green),
                  eight_bit_value(e.blue));
    return text;
}

std::string format_palette(const Palette& colours, PaletteFormat format, const std::string& name) {
    std::string out;
    char line[96];
    switch (format) {
    case PaletteFormat::Gimp:
        out = "GIMP Palette\nName: " + name + "\nColumns: 16\n#\n";
        for (int i = 0; i < PaletteEntries; ++i) {
            const PaletteEntry& e = colours.entries[i];
            std::snprintf(line, sizeof line, "%3d %3d %3d\tEntry %d\n", eight_bit_value(e.red),
                          eight_bit_value(e.green), eight_bit_value(e.blue), i);
            out += line;
        }
        break;
    case PaletteFormat::Jasc:
        // Paint Shop Pro wrote these with DOS line ends; readers expect them.
        out = "JASC-PAL\r\n0100\r\n16\r\n";
        for (const PaletteEntry& e : colours.entries) {
            std::snprintf(line, sizeof line, "%d %d %d\r\n", eight_bit_value(e.red), eight_bit_value(e.green),
                          eight_bit_value(e.blue));
            out += line;
        }
        break;
    case PaletteFormat::Hex:
        for (const PaletteEntry& e : colours.entries) out += hex_colour(e) + "\n";
        break;
    case PaletteFormat::Json: {
        nlohmann::json entries = nlohmann::json::array();
        for (int i = 0; i < PaletteEntries; ++i) {
            const PaletteEntry& e = colours.entries[i];
            entries.push_back({{"entry", i}, {"levels", {e.red, e.green, e.blue}}, {"rgb", hex_colour(e)}});
        }
        out = nlohmann::json{{"palette", entries}}.dump(2) + "\n";
        break;
    }
    case PaletteFormat::PaintNet:
        // Paint.NET reads up to 96 colours and fills the rest itself.
        out = "; paint.net Palette File\n; Colors are written as 8-digit hexadecimal numbers: aarrggbb\n; " + name +
              ": 16 colours\n";
        for (const PaletteEntry& e : colours.entries) {
            std::snprintf(line, sizeof line, "FF%02X%02X%02X\n", eight_bit_value(e.red), eight_bit_value(e.green),
                          eight_bit_value(e.blue));
            out += line;
        }
        break;
    }
    return out;
}

namespace {

struct Parsed {
    std::vector<PaletteEntry> entries;
    std::string error;
};

PaletteEntry entry_of_eight_bit(int red, int green, int blue) {
    return {level_of_eight_bit(red), level_of_eight_bit(green), level_of_eight_bit(blue)};
}

// "#rrggbb" or "rrggbb"; with `paint_net`, also Paint.NET's "aarrggbb"
// (the alpha is left out: a palette entry has none).
bool parse_hex(const std::string& whole, PaletteEntry& entry, bool paint_net = false) {
    std::string text = whole;
    if (paint_net && text.size() == 8 && text[0] != '#') text = text.substr(2);
    size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
    if (text.size() != start + 6) return false;
    unsigned value[3];
    for (int k = 0; k < 3; ++k) {
        std::string part = text.substr(start + 2 * size_t(k), 2);
        if (part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        value[k] = unsigned(std::stoul(part, nullptr, 16));
    }
    entry = entry_of_eight_bit(int(value[0]), int(value[1]), int(value[2]));
    return true;
}

// Three whole numbers 0..255 at the start of `line`, each after any white
// space. Read with strtol rather than a string stream: a stream takes a
// failed allocation for a line that does not parse.
bool parse_triple(const std::string& line, PaletteEntry& entry) {
    const char* at = line.c_str();
    long value[3];
    for (long& v : value) {
        char* end = nullptr;
        errno = 0;
        v = std::strtol(at, &end, 10);
        if (end == at || errno != 0 || v < 0 || v > 255) return false;
        at = end;
    }
    entry = entry_of_eight_bit(int(value[0]), int(value[1]), int(value[2]));
    return true;
}

// The lines of `text`, without their ends ("\n" or "\r\n"); a last line
// without an end counts, an empty one after the last end does not.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string trimmed(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

Parsed parse_gimp(const std::vector<std::string>& lines) {
    Parsed p;
    for (size_t n = 1; n < lines.size(); ++n) {
        std::string line = trimmed(lines[n]);
        if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 || line.rfind("Columns:", 0) == 0) continue;
        PaletteEntry e;
        if (!parse_triple(line, e)) {
            p.error = "line " + std::to_string(n + 1) + " is not red, green and blue from 0 to 255";
            return p;
        }
        p.entries.push_back(e);
    }
    return p;
}

Parsed parse_jasc(const std::vector<std::string>& lines) {
    Parsed p;
    if (lines.size() < 3 || trimmed(lines[1]) != "0100") {
        p.error = "line 2 of a JASC palette must be 0100";
        return p;
    }
    size_t n = 3;
    for (; n < lines.size(); ++n) {
        std::string line = trimmed(lines[n]);
        if (line.empty()) continue;
        PaletteEntry e;
        if (!parse_triple(line, e)) {
            p.error = "line " + std::to_string(n + 1) + " is not red, green and blue from 0 to 255";
            return p;
        }
        p.entries.push_back(e);
    }
    std::string count = trimmed(lines[2]);
    if (count != std::to_string(p.entries.size()))
        p.error = "line 3 says " + count + " colours, but " + std::to_string(p.entries.size()) + " follow";
    return p;
}

Parsed parse_json(const std::string& text) {
    Parsed p;
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        p.error = "not valid JSON";
        return p;
    }
    const nlohmann::json* list = &document;
    if (document.is_object()) {
        if (!document.contains("palette")) {
            p.error = "a JSON palette is a list, or an object with a \"palette\" list";
            return p;
        }
        list = &document["palette"];
    }
    if (!list->is_array()) {
        p.error = "the JSON palette is not a list";
        return p;
    }
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& item = (*list)[i];
        PaletteEntry e;
        bool ok = false;
        if (item.is_string()) {
            ok = parse_hex(item.get<std::string>(), e);
        } else if (item.is_object() && item.contains("levels")) {
            // Levels are the palette's own values: taken as they are when in 0..63.
            const nlohmann::json& levels = item["levels"];
            ok = levels.is_array() && levels.size() == 3;
            int16_t value[3] = {};
            for (size_t k = 0; ok && k < 3; ++k) {
                ok = levels[k].is_number_integer() && levels[k].get<int64_t>() >= 0 && levels[k].get<int64_t>() <= 63;
                if (ok) value[k] = int16_t(levels[k].get<int64_t>());
            }
            e = {value[0], value[1], value[2]};
        } else if (item.is_object() && item.contains("rgb") && item["rgb"].is_string()) {
            ok = parse_hex(item["rgb"].get<std::string>(), e);
        }
        if (!ok) {
            p.error = "palette item " + std::to_string(i) +
                      " is neither \"#rrggbb\" nor an object with \"levels\" (three of 0..63) or \"rgb\"";
            return p;
        }
        p.entries.push_back(e);
    }
    return p;
}

// Hex lines, and Paint.NET's palettes (";" comments, "aarrggbb" lines).
// A first line that is no colour means a file of some other kind.
Parsed parse_hex_lines(const std::vector<std::string>& lines) {
    Parsed p;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = trimmed(lines[n]);
        if (line.empty() || line[0] == ';') continue;
        PaletteEntry e;
        if (!parse_hex(line, e, true)) {
            p.error = p.entries.empty() ? UnknownForm : "line " + std::to_string(n + 1) + " is not a colour #rrggbb";
            return p;
        }
        p.entries.push_back(e);
    }
    return p;
}

uint32_t little_endian(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int k = count - 1; k >= 0; --k) value = value << 8 | uint8_t(bytes[at + size_t(k)]);
    return value;
}

// A Microsoft RIFF palette: "RIFF", a length, "PAL ", then chunks; the
// "data" chunk holds a version, a count and four bytes an entry (red,
// green, blue, flags).
Parsed parse_riff(const std::string& bytes) {
    Parsed p;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t length = little_endian(bytes, at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            size_t count = length >= 4 && at + 12 <= bytes.size() ? little_endian(bytes, at + 10, 2) : 0;
            if (length < 4 || size_t(length) - 4 < 4 * count || at + 12 + 4 * count > bytes.size()) break;
            for (size_t i = 0; i < count; ++i) {
                size_t entry = at + 12 + 4 * i;
                p.entries.push_back(
                    entry_of_eight_bit(uint8_t(bytes[entry]), uint8_t(bytes[entry + 1]), uint8_t(bytes[entry + 2])));
            }
            return p;
        }
        at += 8 + size_t(length) + (length & 1); // chunks keep an even length
    }
    p.error = "a RIFF palette without a whole \"data\" chunk";
    return p;
}

// An Adobe colour table: 256 entries of red, green and blue, then (in the
// 772-byte form) how many are used and which is transparent, big-endian.
constexpr size_t ActBytes = 768;
Parsed parse_act(const std::string& bytes) {
    Parsed p;
    size_t count = 256;
    if (bytes.size() == ActBytes + 4) {
        size_t used = size_t(uint8_t(bytes[ActBytes])) << 8 | uint8_t(bytes[ActBytes + 1]);
        if (used >= 1 && used <= 256) count = used;
    }
    for (size_t i = 0; i < count; ++i)
        p.entries.push_back(
            entry_of_eight_bit(uint8_t(bytes[3 * i]), uint8_t(bytes[3 * i + 1]), uint8_t(bytes[3 * i + 2])));
    return p;
}

// The palette of a block file, as the editor reads it.
Parsed parse_block_file(const std::string& bytes) {
    BlockBank bank = {};
    Palette colours = default_palette;
    decode_block_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), bank, colours);
    clamp_palette_levels(colours);
    Parsed p;
    p.entries.assign(std::begin(colours.entries), std::end(colours.entries));
    return p;
}

// Whether `bytes` can be a text file: no control characters but tab, line
// ends and form feed. The binary forms all have some (a zero at the least).
bool is_text(const std::string& bytes) {
    for (unsigned char c : bytes)
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
    return true;
}

} // namespace

bool parse_palette(const std::string& bytes, std::vector<PaletteEntry>& entries, std::string& error) {
    Parsed p;
    bool text = is_text(bytes);
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "PAL ") == 0) {
        p = parse_riff(bytes);
    } else if (!text && (bytes.size() == ActBytes || bytes.size() == ActBytes + 4)) {
        p = parse_act(bytes);
    } else if (!text && bytes.size() == BlockFileSize) {
        p = parse_block_file(bytes);
    } else if (!text) {
        p.error = UnknownForm;
    } else {
        std::string text_bytes = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
        std::vector<std::string> lines = lines_of(text_bytes);
        std::string first = lines.empty() ? "" : trimmed(lines[0]);
        size_t first_mark = text_bytes.find_first_not_of(" \t\r\n");
        char opening = first_mark == std::string::npos ? '\0' : text_bytes[first_mark];
        p = first == "GIMP Palette"              ? parse_gimp(lines)
            : first == "JASC-PAL"                ? parse_jasc(lines)
            : (opening == '{' || opening == '[') ? parse_json(text_bytes)
                                                 : parse_hex_lines(lines);
    }
    if (p.error.empty() && p.entries.empty()) p.error = "has no colours";
    if (!p.error.empty()) {
        error = p.error;
        return false;
    }
    entries = p.entries;
    return true;
}
