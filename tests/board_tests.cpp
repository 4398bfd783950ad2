// The board's text: what it reads (LF, CR LF, a last line without its LF),
// what it refuses and where (the first problem in reading order), that a
// refused text leaves the board as it was, and the text it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "blocks/reset.h"

namespace {

// The board the good texts stand for: each row j has block (i + j) % 9 at
// column i, 0 meaning an empty place, so every character occurs.
uint8_t pattern_place(int i, int j) { return uint8_t((i + j) % 9); }

// Turns one row of the pattern into the file's characters: 0 becomes a dot and 1 to 8 become their
// digit. Row 2 starts at (0 + 2) % 9 = 2 and wraps past 8, giving 2345678.12.
std::string pattern_line(int j) {
    std::string line;
    for (int i = 0; i < BoardSide; ++i)
        line += pattern_place(i, j) == EmptyPlace ? '.' : char('0' + pattern_place(i, j));
    return line;
}

// The pattern's ten lines, each ending in `line_end`.
std::string pattern_text(const char* line_end) {
    std::string text;
    for (int j = 0; j < BoardSide; ++j) text += pattern_line(j) + line_end;
    return text;
}

std::string with_line(int j, const std::string& line) {
    std::string text;
    for (int k = 0; k < BoardSide; ++k) text += (k == j ? line : pattern_line(k)) + "\n";
    return text;
}

// A text and the full error expected for it. The defaults describe a good text, with zeros and an
// empty message; a refused one names just the fields its problem uses, and the rest must come back
// as 0.
struct TextCase {
    const char* name;
    std::string text;
    BoardTextProblem problem;
    // Both count from 1, and 0 means not given: a wrong number of lines has neither, a wrong
    // length has a line but no column.
    int line = 0, column = 0;
    // The lines found for LineCount, the places found on the line for LineLength, and 0 for
    // OtherCharacter.
    size_t count = 0;
    char character = 0;
    const char* message = "";
};

const std::vector<TextCase>& text_cases() {
    // The cuts rest on the text sizes: a line with LF takes BoardSide + 1 = 11 characters, the
    // whole text BoardTextLength = 110, and with CR LF 120. So substr(11) drops the first line,
    // and 110 + 10 - 2 = 118 leaves off the last CR LF. The NUL is appended as a character,
    // because a literal converted to a string would end there.
    static const std::vector<TextCase> cases = {
        {"LF", pattern_text("\n"), BoardTextProblem::None},
        {"CR LF", pattern_text("\r\n"), BoardTextProblem::None},
        {"LF and CR LF mixed", pattern_line(0) + "\r\n" + pattern_text("\n").substr(BoardSide + 1),
         BoardTextProblem::None},
        {"the last LF missing", pattern_text("\n").substr(0, BoardTextLength - 1), BoardTextProblem::None},
        {"the last CR LF missing", pattern_text("\r\n").substr(0, BoardTextLength + BoardSide - 2),
         BoardTextProblem::None},
        {"nothing at all", "", BoardTextProblem::LineCount, 0, 0, 0, 0, "0 lines, not 10"},
        {"nine lines", pattern_text("\n").substr(BoardSide + 1), BoardTextProblem::LineCount, 0, 0, 9, 0,
         "9 lines, not 10"},
        {"eleven lines", pattern_text("\n") + pattern_line(0) + "\n", BoardTextProblem::LineCount, 0, 0, 11, 0,
         "11 lines, not 10"},
        {"an empty line after the tenth", pattern_text("\n") + "\n", BoardTextProblem::LineCount, 0, 0, 11, 0,
         "11 lines, not 10"},
        {"a short line", with_line(2, "1234.5678"), BoardTextProblem::LineLength, 3, 0, 9, 0,
         "line 3 has 9 places, not 10"},
        {"a long line", with_line(9, "12345678..."), BoardTextProblem::LineLength, 10, 0, 11, 0,
         "line 10 has 11 places, not 10"},
        {"an empty line among them", with_line(4, ""), BoardTextProblem::LineLength, 5, 0, 0, 0,
         "line 5 has 0 places, not 10"},
        {"a 0", with_line(1, "1234045678"), BoardTextProblem::OtherCharacter, 2, 5, 0, '0',
         "line 2, column 5: '0' is not 1-8 or ."},
        {"a 9", with_line(0, ".........9"), BoardTextProblem::OtherCharacter, 1, 10, 0, '9',
         "line 1, column 10: '9' is not 1-8 or ."},
        {"a letter on a long line, before its length", with_line(6, "12x45678123"), BoardTextProblem::OtherCharacter, 7,
         3, 0, 'x', "line 7, column 3: 'x' is not 1-8 or ."},
        {"a blank", with_line(3, "1234 56781"), BoardTextProblem::OtherCharacter, 4, 5, 0, ' ',
         "line 4, column 5: ' ' is not 1-8 or ."},
        {"a CR without its LF", with_line(8, "12345\r6781"), BoardTextProblem::OtherCharacter, 9, 6, 0, '\r',
         "line 9, column 6: byte 0x0D is not 1-8 or ."},
        {"a last line ending in CR alone", pattern_text("\n").substr(0, BoardTextLength - 1) + "\r",
         BoardTextProblem::OtherCharacter, 10, 11, 0, '\r', "line 10, column 11: byte 0x0D is not 1-8 or ."},
        {"a NUL", with_line(5, std::string("1234567", 7) + '\0' + "12"), BoardTextProblem::OtherCharacter, 6, 8, 0,
         '\0', "line 6, column 8: byte 0x00 is not 1-8 or ."},
    };
    return cases;
}

// Something on every place, so that a refused text that changed the board
// shows.
Board full_board() {
    Board b;
    for (uint8_t& place : b.places) place = 3;
    return b;
}

} // namespace

TEST(BoardText, ReadsGoodTextsAndNamesTheFirstProblem) {
    for (const TextCase& c : text_cases()) {
        SCOPED_TRACE(c.name);
        // Starting full also tests the good texts: an empty place must overwrite the 3 that stands
        // there.
        Board read = full_board();
        // The size is passed along, so the NUL case is read to its end and not cut at the zero
        // byte.
        BoardTextError error = parse_board_text(c.text.data(), c.text.size(), read);
        EXPECT_EQ(int(error.problem), int(c.problem));
        char message[96];
        // Called for good texts too, where the message must come out empty.
        describe_board_text_error(error, message, sizeof message);
        EXPECT_STREQ(message, c.message);
        // block_at_place gives the stored value less one, so -1 is an empty place. Place (3, 2)
        // holds 5 and is expected as block 4.
        if (c.problem == BoardTextProblem::None) {
            for (int i = 0; i < BoardSide; ++i)
                for (int j = 0; j < BoardSide; ++j)
                    ASSERT_EQ(block_at_place(read, i, j), int(pattern_place(i, j)) - 1)
                        << "place (" << i << ", " << j << ")";
            continue;
        }
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_EQ(error.count, c.count);
        EXPECT_EQ(error.character, c.character);
        Board untouched = full_board();
        EXPECT_EQ(std::memcmp(&read, &untouched, sizeof read), 0) << "a refused text changed the board";
    }
}

TEST(BoardText, WritesTenLinesThatReadBackTheSame) {
    Board b = {};
    std::string text = pattern_text("\n");
    ASSERT_EQ(parse_board_text(text.data(), text.size(), b).problem, BoardTextProblem::None);
    // One more than the text for the closing NUL, which the std::string made from it below relies
    // on.
    char written[BoardTextLength + 1];
    format_board_text(b, written);
    EXPECT_EQ(std::string(written), text);
    EXPECT_EQ(std::string(written).size(), BoardTextLength);

    // Zeroed places are empty ones, so the text must be dots throughout.
    Board empty = {};
    format_board_text(empty, written);
    std::string dots;
    for (int j = 0; j < BoardSide; ++j) dots += "..........\n";
    EXPECT_EQ(std::string(written), dots);
}

// The extension is replaced by .BRD in capitals whatever its case, or added where there is none;
// folder and name keep theirs. The room includes the closing NUL: ABCDEFGH.BRD has 12 characters,
// so it fits in 13 and not in 12.
TEST(BoardText, TheBoardFileIsNamedAfterTheBlockFile) {
    struct Case {
        const char* block_file;
        size_t room;
        const char* board_file; // empty: it does not fit
    } cases[] = {
        {"FOREST.BLK", 13, "FOREST.BRD"},
        {"forest.blk", 13, "forest.BRD"},
        {"maps/A.Blk", 13, "maps/A.BRD"},
        {"NOEXT", 13, "NOEXT.BRD"},
        {".BLK", 13, ".BRD"},
        {"ABCDEFGH.BLK", 13, "ABCDEFGH.BRD"},
        {"ABCDEFGH.BLK", 12, ""},
        {"A.BLK", 0, ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so a name that does not fit must be seen to leave an empty string and
        // not the old content.
        char out[16] = "unchanged";
        bool fits = board_file_name(c.block_file, out, c.room);
        EXPECT_EQ(fits, c.board_file[0] != '\0') << c.block_file << " in " << c.room;
        // With no room not even the NUL can be written, so the buffer is not looked at.
        if (c.room > 0) {
            EXPECT_STREQ(out, c.board_file) << c.block_file << " in " << c.room;
        }
    }
}

// Works on the program's shared board, not a local one. The value 5 written through board_place
// reads back as block 4, which shows the place was really taken before the reset.
TEST(BoardText, TheStoreResetEmptiesTheBoard) {
    board_place(4, 7) = 5;
    EXPECT_TRUE(board_has_blocks(board));
    EXPECT_EQ(block_at_place(board, 4, 7), 4);
    reset_store();
    EXPECT_FALSE(board_has_blocks(board));
}
