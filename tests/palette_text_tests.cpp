// Palette files: each format written and read back, files as other tools
// write them, and the errors that say what and where.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "blocks/store.h"
#include "files/palette_text.h"

namespace {

Palette every_level_palette() {
    Palette p;
    for (int i = 0; i < PaletteEntries; ++i)
        p.entries[i] = {int16_t(3 * i), int16_t((3 * i + 1 + 16) % 64), int16_t(63 - 3 * i)};
    return p;
}

bool same(const Palette& a, const Palette& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string sixteen_lines(const std::string& line) {
    std::string text;
    for (int i = 0; i < 16; ++i) text += line + "\n";
    return text;
}

} // namespace

TEST(PaletteText, EveryFormatComesBackExactly) {
    const struct {
        PaletteFormat format;
        const char* first_line;
    } formats[] = {{PaletteFormat::Gimp, "GIMP Palette"},
                   {PaletteFormat::Jasc, "JASC-PAL\r"},
                   {PaletteFormat::Hex, "#"},
                   {PaletteFormat::Json, "{"}};
    for (const Palette& original : {default_palette, every_level_palette()})
        for (const auto& f : formats) {
            std::string text = format_palette(original, f.format, "TEST.BLK");
            EXPECT_EQ(text.rfind(f.first_line, 0), 0u) << text.substr(0, 20);
            Palette back = {};
            std::string error;
            ASSERT_TRUE(parse_palette(text, back, error)) << error << "\n" << text;
            EXPECT_TRUE(same(back, original)) << text;
        }
}

TEST(PaletteText, HexLinesAreEightBitValues) {
    std::string text = format_palette(default_palette, PaletteFormat::Hex, "");
    EXPECT_EQ(text.substr(0, 24), "#000000\n#0000b6\n#00b600\n");
    EXPECT_NE(text.find("#b66500\n"), std::string::npos) << "entry 6, levels 45 25 0";
}

TEST(PaletteText, FilesAsOtherToolsWriteThem) {
    std::string json_list = "[";
    for (int i = 0; i < 16; ++i) json_list.append(i ? "," : "").append("\"#080000\"");
    json_list.append("]");
    struct Case {
        const char* what;
        std::string text;
        int16_t red_of_0, blue_of_15;
    } cases[] = {
        {"GIMP with names and comments",
         "GIMP Palette\nName: Mine\nColumns: 8\n# made elsewhere\n" + sixteen_lines("252   0   4\tRed"), 62, 1},
        {"hex without # and with blank lines", std::string("\n").append(sixteen_lines("ff00ff")).append("\n"), 63, 63},
        {"JASC with LF line ends", "JASC-PAL\n0100\n16\n" + sixteen_lines("0 0 255"), 0, 63},
        {"JSON list of strings", json_list, 2, 0},
        {"a byte-order mark first", "\xEF\xBB\xBF" + sixteen_lines("#ffffff"), 63, 63},
    };
    for (const Case& c : cases) {
        Palette p = {};
        std::string error;
        ASSERT_TRUE(parse_palette(c.text, p, error)) << c.what << ": " << error;
        EXPECT_EQ(p.entries[0].red, c.red_of_0) << c.what;
        EXPECT_EQ(p.entries[15].blue, c.blue_of_15) << c.what;
    }
}

TEST(PaletteText, JsonLevelsAreTakenBeforeTheRgbText) {
    std::string text = format_palette(default_palette, PaletteFormat::Json, "");
    // Entry 0's levels edited by hand; its "rgb" still says #000000.
    size_t at = text.find("\"levels\"");
    ASSERT_NE(at, std::string::npos);
    size_t open = text.find('[', at), close = text.find(']', at);
    text.replace(open, close - open + 1, "[1, 2, 3]");
    Palette p = {};
    std::string error;
    ASSERT_TRUE(parse_palette(text, p, error)) << error;
    EXPECT_EQ(p.entries[0].red, 1);
    EXPECT_EQ(p.entries[0].green, 2);
    EXPECT_EQ(p.entries[0].blue, 3);
}

TEST(PaletteText, ErrorsSayWhatAndWhereAndChangeNothing) {
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"fifteen entries", sixteen_lines("#000000").substr(8), "has 15 colours; a palette has 16"},
        {"seventeen entries", sixteen_lines("#000000") + "#ffffff\n", "has 17 colours"},
        {"empty", "", "has 0 colours"},
        {"a bad hex line", "#000000\n#00zz00\n", "line 2 is not a colour"},
        {"GIMP value above 255", "GIMP Palette\n256 0 0\n", "line 2 is not red, green and blue"},
        {"JASC count that does not match", "JASC-PAL\r\n0100\r\n16\r\n0 0 0\r\n",
         "line 3 says 16 colours, but 1 follow"},
        {"JASC version", "JASC-PAL\n0200\n16\n", "line 2 of a JASC palette must be 0100"},
        {"broken JSON", "{\"palette\": [", "not valid JSON"},
        {"JSON level above 63", "[{\"levels\": [64, 0, 0]}]", "palette item 0"},
        {"JSON object without a list", "{\"colours\": []}", "\"palette\" list"},
    };
    for (const Case& c : cases) {
        Palette p = default_palette;
        std::string error;
        EXPECT_FALSE(parse_palette(c.text, p, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(same(p, default_palette)) << c.what;
    }
}
