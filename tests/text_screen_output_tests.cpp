// The closing text screen as written to standard output, and the code page
// 437 table it and the keyboard go through.
#include "devices/cp437.h"
#include "devices/surface.h"
#include "devices/text_screen_output.h"
#include "tests/memory_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string repeat(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

class TextScreenOutput : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& row : surface.text_cells)
            for (auto& cell : row) cell = {' ', 7};
        surface.cursor_row = 14;
        surface.cursor_column = 1;
    }

    // Writes bytes at a 1-based row and column in one colour.
    static void put(int row, int column, const std::string& text, uint8_t colour) {
        for (size_t i = 0; i < text.size(); ++i)
            surface.text_cells[row - 1][column - 1 + i] = {static_cast<uint8_t>(text[i]), colour};
    }

    // terminal_columns: 0 for a file or a pipe.
    static std::string written(int terminal_columns) {
        FILE* out = std::tmpfile();
        EXPECT_NE(out, nullptr);
        if (!out) return "";
        write_text_screen(out, terminal_columns);
        return bytes_written(out);
    }

    // A bar of dark shade in blue, a word in light cyan, then blanks in yet
    // other colours: the usual shape of the closing screen.
    static void put_banner() {
        put(1, 1, std::string(4, '\xB2'), 1);
        put(1, 5, " ", 4);
        put(1, 6, "Tamsel", 11);
        put(1, 12, "    ", 12);
        put(3, 2, "caf\x82", 11);
    }
};

TEST_F(TextScreenOutput, PlainTextIsTheFirstThirteenRowsTrimmed) {
    put_banner();
    EXPECT_EQ(written(0), "▓▓▓▓ Tamsel\n\n café\n" + repeat("\n", 10));
}

TEST_F(TextScreenOutput, TerminalFormColoursTheTextAndPlacesTheCursor) {
    put_banner();
    // The blank between bar and word and the trailing blanks change no
    // colour; "café" keeps the colour already set by "Tamsel".
    EXPECT_EQ(written(80),
              "\x1b[2J\x1b[H\x1b[40m"
              "\x1b[34m▓▓▓▓ \x1b[96mTamsel\r\n"
              "\r\n"
              " café" +
                  repeat("\r\n", 10) + "\x1b[0m\x1b[14;1H");
}

// Terminals of 80 columns and more get the coloured screen on a black
// background; a narrower one the plain lines, each cut at its width (and
// then without trailing blanks), with no escape codes at all.
TEST_F(TextScreenOutput, FormFollowsTheTerminalsWidth) {
    put_banner();
    const std::string coloured = "\x1b[2J\x1b[H\x1b[40m\x1b[34m▓▓▓▓ \x1b[96mTamsel\r\n\r\n café" + repeat("\r\n", 10) +
                                 "\x1b[0m\x1b[14;1H";
    struct Case {
        int columns;
        std::string expected;
    };
    const Case cases[] = {
        {80, coloured},
        {200, coloured},
        {79, "▓▓▓▓ Tamsel\r\n\r\n café\r\n" + repeat("\r\n", 10)},
        {4, "▓▓▓▓\r\n\r\n caf\r\n" + repeat("\r\n", 10)},
        {9, "▓▓▓▓ Tams\r\n\r\n café\r\n" + repeat("\r\n", 10)},
        {5, "▓▓▓▓\r\n\r\n café\r\n" + repeat("\r\n", 10)},
        {1, "▓\r\n\r\n\r\n" + repeat("\r\n", 10)},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.columns), c.expected) << c.columns << " columns";

    // A full row of 80 characters on a terminal of 40.
    put(20, 1, std::string(80, 'w'), 15);
    std::string text = written(40);
    EXPECT_EQ(text.substr(text.size() - 42), std::string(40, 'w') + "\r\n");
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

TEST_F(TextScreenOutput, CursorComesFromTheSurfaceAndStaysOnTheScreen) {
    struct Case {
        int16_t row, column;
        const char* ending;
    };
    const Case cases[] = {
        {5, 10, "\x1b[5;10H"},
        {25, 80, "\x1b[25;80H"},
        {0, 0, "\x1b[1;1H"},
        {30, 81, "\x1b[25;80H"},
    };
    for (const Case& c : cases) {
        surface.cursor_row = c.row;
        surface.cursor_column = c.column;
        std::string text = written(80);
        std::string ending = c.ending;
        ASSERT_GE(text.size(), ending.size());
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << c.row << ", " << c.column;
    }
}

// CGA numbers its colour bits blue 1, red 4; ANSI the other way round.
TEST_F(TextScreenOutput, EachTextColourGetsItsAnsiColour) {
    const int ansi[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    std::string expected = "\x1b[2J\x1b[H\x1b[40m";
    for (int colour = 0; colour < 16; ++colour) {
        put(1, colour + 1, "X", static_cast<uint8_t>(colour));
        expected += "\x1b[" + std::to_string(ansi[colour]) + "mX";
    }
    expected += repeat("\r\n", 12) + "\x1b[0m\x1b[14;1H";
    EXPECT_EQ(written(80), expected);
}

TEST_F(TextScreenOutput, RowsReachTheLastRowWithText) {
    put(18, 1, "    ", 12); // painted blanks show nothing and add no rows
    put(20, 3, "end", 15);
    EXPECT_EQ(written(0), repeat("\n", 19) + "  end\n");
    put(20, 3, "   ", 15);
    put(25, 80, "x", 15);
    EXPECT_EQ(written(0), repeat("\n", 24) + std::string(79, ' ') + "x\n");
}

TEST_F(TextScreenOutput, CodeZeroIsABlank) {
    surface.text_cells[0][0] = {'A', 7};
    surface.text_cells[0][1] = {0, 7};
    surface.text_cells[0][2] = {'B', 7};
    surface.text_cells[0][3] = {0, 7};
    EXPECT_EQ(written(0), "A B\n" + repeat("\n", 12));
}

// Every code through the writer, against the characters as a PC shows them.
// 0xFF (no-break space) is not a blank, so it is kept at the end of its row.
TEST_F(TextScreenOutput, WritesEveryCodeAsItsUnicodeCharacter) {
    for (int code = 1; code < 256; ++code) surface.text_cells[code / 64][code % 64] = {static_cast<uint8_t>(code), 7};
    EXPECT_EQ(written(0),
              " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?\n"
              "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂\n"
              "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐\n"
              "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0\n" +
                  repeat("\n", 9));
}

TEST(Cp437, EveryCharacterCodeRoundTrips) {
    for (int code = 0; code < 256; ++code) {
        bool control = code < 32 || code == 127;
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode[code]), control ? -1 : code) << code;
    }
}

TEST(Cp437, NamedCodePoints) {
    struct Case {
        uint32_t code_point;
        int code;
    };
    const Case cases[] = {
        {U'A', 0x41}, {U'~', 0x7E}, {U'é', 0x82},   {U'▒', 0xB1}, {U'▓', 0xB2},
        {U'█', 0xDB}, {U'■', 0xFE}, {0x00A0, 0xFF}, {U'€', -1},   {U'\t', -1},
        {0, -1},      {0x7F, -1},   {U'☺', -1},     {U'⌂', -1},   {0x100E9, -1} /* é plus 0x10000 */,
    };
    for (const Case& c : cases) EXPECT_EQ(unicode_to_cp437(c.code_point), c.code) << std::hex << c.code_point;
}

} // namespace
