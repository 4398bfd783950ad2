/*
 * Turns a palette into text in four formats and reads it back. Writing is one switch over the
 * format. Reading starts in parse_palette, which drops a byte order mark, picks a parser from how
 * the text opens and gets back a Parsed with the entries or a reason. The parsers accept any
 * number of entries; the check for 16 comes afterwards, in one place, and only then is the
 * caller's palette filled.
 */
#include "files/palette_text.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "files/colour_levels.h"

static std::string hex_colour(const PaletteEntry& e) {
    // "#", six digits and the closing zero fill the 8 bytes exactly, which holds while each value
    // is at most 255.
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
            // The text after the tab is the colour's name; parse_triple stops after the third
            // number, so it does no harm when read back.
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
            // Both forms are written: "levels" holds the palette's own values, so reading them
            // back involves no rounding, while "rgb" serves tools that know only 8-bit colours.
            entries.push_back({{"entry", i}, {"levels", {e.red, e.green, e.blue}}, {"rgb", hex_colour(e)}});
        }
        out = nlohmann::json{{"palette", entries}}.dump(2) + "\n";
        break;
    }
    }
    return out;
}

namespace {

// What a parser hands back. An empty `error` means success; with an error set, `entries` may hold
// the colours read before the bad one and must not be used.
struct Parsed {
    std::vector<PaletteEntry> entries;
    std::string error;
};

// The "#" is optional, but there must be exactly six digits, so a short "#f80" fails. "#ff8000"
// gives start 1 and the parts "ff", "80" and "00", which are 255, 128 and 0. `entry` is left alone
// on failure.
bool parse_hex(const std::string& text, PaletteEntry& entry) {
    size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
    if (text.size() != start + 6) return false;
    unsigned value[3];
    for (int k = 0; k < 3; ++k) {
        std::string part = text.substr(start + 2 * size_t(k), 2);
        // Checked before std::stoul, which would accept a leading space or sign and throws when it
        // finds no digit at all.
        if (part.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        value[k] = unsigned(std::stoul(part, nullptr, 16));
    }
    entry = {level_of_eight_bit(int(value[0])), level_of_eight_bit(int(value[1])), level_of_eight_bit(int(value[2]))};
    return true;
}

// Three whole numbers 0..255 at the start of `line`.
bool parse_triple(const std::string& line, PaletteEntry& entry) {
    std::istringstream in(line);
    long value[3];
    for (long& v : value) {
        // A number too big for a long fails the extraction itself, so it is turned down like a
        // missing one.
        if (!(in >> v) || v < 0 || v > 255) return false;
    }
    entry = {level_of_eight_bit(int(value[0])), level_of_eight_bit(int(value[1])), level_of_eight_bit(int(value[2]))};
    return true;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Files with DOS line ends leave a carriage return here; if it stayed, parse_hex would
        // count it as a seventh digit.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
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
    // The size test comes first: it guards lines[1] here and the count in lines[2] below.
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
    // Compared as text, so "016" does not match 16 colours. A file that says 8 and has 8 passes
    // here and is turned down by parse_palette.
    if (count != std::to_string(p.entries.size()))
        p.error = "line 3 says " + count + " colours, but " + std::to_string(p.entries.size()) + " follow";
    return p;
}

Parsed parse_json(const std::string& text) {
    Parsed p;
    // The false turns exceptions off: bad JSON comes back as a discarded value instead of a throw.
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
    // An item's place in the list decides its entry; the "entry" number that format_palette writes
    // is not looked at.
    for (size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& item = (*list)[i];
        PaletteEntry e;
        bool ok = false;
        if (item.is_string()) {
            ok = parse_hex(item.get<std::string>(), e);
        } else if (item.is_object() && item.contains("levels")) {
            // Levels are the palette's own values: taken as they are when in 0..63.
            const nlohmann::json& levels = item["levels"];
            // "levels" wins over "rgb": when it is present but malformed, the item fails even if
            // its "rgb" is good.
            ok = levels.is_array() && levels.size() == 3;
            int16_t value[3] = {};
            for (size_t k = 0; ok && k < 3; ++k) {
                // A number written as 12.0 is not an integer to the library and fails. The range
                // is tested before the value is narrowed to int16_t.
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

Parsed parse_hex_lines(const std::vector<std::string>& lines) {
    Parsed p;
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = trimmed(lines[n]);
        // Comments start with ";" here, since "#" opens a colour.
        if (line.empty() || line[0] == ';') continue;
        PaletteEntry e;
        if (!parse_hex(line, e)) {
            p.error = "line " + std::to_string(n + 1) + " is not a colour #rrggbb";
            return p;
        }
        p.entries.push_back(e);
    }
    return p;
}

} // namespace

bool parse_palette(const std::string& raw, Palette& colours, std::string& error) {
    // Left in place, the three-byte UTF-8 mark would keep the first line from matching any
    // heading.
    std::string text = raw.rfind("\xEF\xBB\xBF", 0) == 0 ? raw.substr(3) : raw;
    std::vector<std::string> lines = lines_of(text);
    std::string first = lines.empty() ? "" : trimmed(lines[0]);
    // Looks past blank lines, so JSON may start further down, whereas the GIMP and JASC headings
    // must be on the first line. Empty text falls to parse_hex_lines and ends as "has 0 colours".
    size_t first_mark = text.find_first_not_of(" \t\r\n");
    char opening = first_mark == std::string::npos ? '\0' : text[first_mark];
    Parsed p = first == "GIMP Palette"              ? parse_gimp(lines)
               : first == "JASC-PAL"                ? parse_jasc(lines)
               : (opening == '{' || opening == '[') ? parse_json(text)
                                                    : parse_hex_lines(lines);
    // Only when the parser had no complaint, so that its more exact message is kept.
    if (p.error.empty() && p.entries.size() != size_t(PaletteEntries))
        p.error = "has " + std::to_string(p.entries.size()) + " colours; a palette has 16";
    if (!p.error.empty()) {
        error = p.error;
        return false;
    }
    for (int i = 0; i < PaletteEntries; ++i) colours.entries[i] = p.entries[size_t(i)];
    return true;
}
