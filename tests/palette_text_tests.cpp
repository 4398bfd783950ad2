// Palette files: each format written and read back, files as other tools
// write them (text and binary), and the errors that say what and where.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blocks/store.h"
#include "files/block_image.h"
#include "pictures/palette_text.h"

namespace {

// Red climbs from 0 to 45 and blue falls from 63 to 18 in steps of 3, while green runs from 17 to
// 62, so the modulo never wraps: entry 15 is (45, 62, 18). The three levels of an entry always
// differ, so a format that mixed up two channels would not compare equal.
Palette every_level_palette() {
    Palette p;
    for (int i = 0; i < PaletteEntries; ++i)
        p.entries[i] = {int16_t(3 * i), int16_t((3 * i + 1 + 16) % 64), int16_t(63 - 3 * i)};
    return p;
}

// Compares the whole object byte for byte, so one level off in one entry is enough to fail.
bool same(const Palette& a, const Palette& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads a palette that must have exactly 16 entries into `colours`.
bool parse_sixteen(const std::string& text, Palette& colours, std::string& error) {
    std::vector<PaletteEntry> entries;
    if (!parse_palette(text, entries, error)) return false;
    // parse_palette accepts other lengths too, so the count is checked here, before the copy below
    // indexes 16 entries. On either failure `colours` keeps what it held.
    if (entries.size() != size_t(PaletteEntries)) {
        error = "read " + std::to_string(entries.size()) + " entries";
        return false;
    }
    for (int i = 0; i < PaletteEntries; ++i) colours.entries[i] = entries[size_t(i)];
    return true;
}

// `line` comes without its line end. The result ends in one, so a caller can append a further line
// directly, as the 17-entry case does.
std::string sixteen_lines(const std::string& line) {
    std::string text;
    for (int i = 0; i < 16; ++i) text += line + "\n";
    return text;
}

} // namespace

// Levels run 0 to 63 but most of these formats hold 0 to 255, so the round trip passes only if
// scaling up and back down lands on the same level.
TEST(PaletteText, EveryFormatComesBackExactly) {
    const struct {
        PaletteFormat format;
        const char* first_line;
    } formats[] = {{PaletteFormat::Gimp, "GIMP Palette"},
                   {PaletteFormat::Jasc, "JASC-PAL\r"},
                   {PaletteFormat::Hex, "#"},
                   {PaletteFormat::Json, "{"},
                   {PaletteFormat::PaintNet, "; paint.net Palette File\n"}};
    for (const Palette& original : {default_palette, every_level_palette()})
        for (const auto& f : formats) {
            std::string text = format_palette(original, f.format, "TEST.BLK");
            // rfind with position 0 can match only at the start, which makes this a "begins with"
            // test.
            EXPECT_EQ(text.rfind(f.first_line, 0), 0u) << text.substr(0, 20);
            Palette back = {};
            std::string error;
            ASSERT_TRUE(parse_sixteen(text, back, error)) << error << "\n" << text;
            EXPECT_TRUE(same(back, original)) << text;
        }
}

TEST(PaletteText, HexLinesAreEightBitValues) {
    std::string text = format_palette(default_palette, PaletteFormat::Hex, "");
    // Three lines of 8 characters, line end included, make the 24. Level 45 becomes 45 * 255 / 63
    // = 182, which is b6, and 25 becomes 101, which is 65.
    EXPECT_EQ(text.substr(0, 24), "#000000\n#0000b6\n#00b600\n");
    EXPECT_NE(text.find("#b66500\n"), std::string::npos) << "entry 6, levels 45 25 0";
}

// The expected levels pin the rounding from 8 bits to the nearest of 0 to 63: 252 * 63 / 255 is
// 62.3 and gives 62, where dropping two bits would give 63, and 4 gives 0.99 and so 1, where
// cutting off the fraction would give 0.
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
        ASSERT_TRUE(parse_sixteen(c.text, p, error)) << c.what << ": " << error;
        EXPECT_EQ(p.entries[0].red, c.red_of_0) << c.what;
        EXPECT_EQ(p.entries[15].blue, c.blue_of_15) << c.what;
    }
}

TEST(PaletteText, JsonLevelsAreTakenBeforeTheRgbText) {
    std::string text = format_palette(default_palette, PaletteFormat::Json, "");
    // Entry 0's levels edited by hand; its "rgb" still says #000000.
    size_t at = text.find("\"levels\"");
    ASSERT_NE(at, std::string::npos);
    // Searching from `at` passes over the bracket that opens the outer list and finds the one of
    // entry 0's levels. The + 1 below takes the closing bracket out as well.
    size_t open = text.find('[', at), close = text.find(']', at);
    text.replace(open, close - open + 1, "[1, 2, 3]");
    Palette p = {};
    std::string error;
    ASSERT_TRUE(parse_sixteen(text, p, error)) << error;
    // Had the "rgb" text won, all three levels would be 0.
    EXPECT_EQ(p.entries[0].red, 1);
    EXPECT_EQ(p.entries[0].green, 2);
    EXPECT_EQ(p.entries[0].blue, 3);
}

TEST(PaletteText, ErrorsSayWhatAndWhereAndChangeNothing) {
    struct Case {
        const char* what;
        // Cases holding zero bytes give std::string a length, since a bare literal would end at
        // its first zero.
        std::string text;
        const char* says;
    } cases[] = {
        {"empty", "", "has no colours"},
        {"only comments", "; nothing here\n", "has no colours"},
        {"text of another kind", "Hello\n#000000\n", "not a palette in a known form (GIMP, JASC, RIFF, ACT"},
        {"bytes of another kind", std::string("\x00\x01\x02", 3), "not a palette in a known form"},
        {"a RIFF file without its data", std::string("RIFF\x04\0\0\0PAL ", 12), "RIFF palette without"},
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
        // One entry is there beforehand, so a parse that cleared or added to the list before
        // failing shows up in the size.
        std::vector<PaletteEntry> entries = {{1, 2, 3}};
        std::string error;
        EXPECT_FALSE(parse_palette(c.text, entries, error)) << c.what;
        // Only a part of the message is looked for, so the wording around it may change.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(entries.size(), 1u) << c.what << ": unchanged";
    }
}

// Binary palettes and palettes of other lengths: every entry, in order.
TEST(PaletteText, BinaryFormsAndOtherLengthsGiveEveryEntry) {
    // Builds the string byte by byte so that zeros are kept. In the RIFF sample the skipped chunk
    // has length 1, its byte 7, and then a pad byte, because RIFF chunks start at even offsets.
    auto bytes = [](std::initializer_list<int> values) {
        std::string b;
        for (int v : values) b += char(v);
        return b;
    };
    // RIFF: "RIFF", length, "PAL ", a chunk to skip, then "data": version 3.0, 2 entries.
    std::string riff = "RIFF" + bytes({32, 0, 0, 0}) + "PAL " + "xtra" + bytes({1, 0, 0, 0, 7, 0}) + "data" +
                       bytes({12, 0, 0, 0, 0, 3, 2, 0, 255, 0, 0, 0, 0, 0, 255, 0});
    // 256 entries of three bytes each, red first, so byte 0 is entry 0's red.
    std::string act(768, '\0');
    act[0] = '\xff';
    act[767] = '\xff'; // entry 255's blue
    // The count is stored high byte first: 0 * 256 + 3 = 3. The last entry read is then entry 2,
    // which is black, and the blue set in entry 255 must not appear.
    std::string act_counted = act + bytes({0, 3, 0xFF, 0xFF});
    Palette file_colours = default_palette;
    file_colours.entries[15] = {1, 2, 70}; // 70 is read as the editor reads it: 63
    // The string gets its full size first because encode_block_image writes through the bare
    // pointer.
    std::string block_file(BlockFileSize, '\0');
    encode_block_image(BlockBank{}, file_colours, reinterpret_cast<uint8_t*>(block_file.data()));
    struct Case {
        const char* what;
        std::string bytes;
        size_t count;
        // Paint.NET lines put alpha before the colour, so 800000FF is expected as pure blue, its
        // alpha of 80 dropped.
        PaletteEntry first, last;
    } cases[] = {
        {"RIFF", riff, 2, {63, 0, 0}, {0, 0, 63}},
        {"ACT of 768 bytes", act, 256, {63, 0, 0}, {0, 0, 63}},
        {"ACT of 772 bytes with a count", act_counted, 3, {63, 0, 0}, {0, 0, 0}},
        {"block file", block_file, 16, {0, 0, 0}, {1, 2, 63}},
        {"Paint.NET", "; paint.net Palette File\nFFFF0000\n800000FF\n", 2, {63, 0, 0}, {0, 0, 63}},
        {"GIMP of 3", "GIMP Palette\n0 0 0\n1 1 1\n255 255 255\n", 3, {0, 0, 0}, {63, 63, 63}},
        {"hex lines of 17", sixteen_lines("#000000") + "#ffffff\n", 17, {0, 0, 0}, {63, 63, 63}},
        {"JASC of 1", "JASC-PAL\n0100\n1\n0 0 255\n", 1, {0, 0, 63}, {0, 0, 63}},
    };
    for (const Case& c : cases) {
        std::vector<PaletteEntry> entries;
        std::string error;
        ASSERT_TRUE(parse_palette(c.bytes, entries, error)) << c.what << ": " << error;
        // Must stop the test on a mismatch: front() and back() below are undefined on an empty
        // list.
        ASSERT_EQ(entries.size(), c.count) << c.what;
        const PaletteEntry& first = entries.front();
        const PaletteEntry& last = entries.back();
        // Comparing vectors prints all three levels on a failure. The extra parentheses keep the
        // commas in the braces from splitting the macro's arguments.
        EXPECT_EQ((std::vector<int>{first.red, first.green, first.blue}),
                  (std::vector<int>{c.first.red, c.first.green, c.first.blue}))
            << c.what;
        EXPECT_EQ((std::vector<int>{last.red, last.green, last.blue}),
                  (std::vector<int>{c.last.red, c.last.green, c.last.blue}))
            << c.what;
    }
}
