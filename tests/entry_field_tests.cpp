// The keyboard entry field: what each key sequence leaves in the buffer, on
// the field row and on the caret row.
#include "tests/fixture.h"

#include <cstring>

#include "devices/input.h"
#include "ui/entry_field.h"

namespace {

struct FieldCase {
    const char* what;
    int16_t max_len;
    std::vector<int16_t> keys; // ends with Enter (13)
    const char* text;          // the buffer on return
    const char* field;         // the field row from the field's first cell, max_len + 1 cells
    const char* caret_row;     // the caret row from one cell left of the field, max_len + 3 cells
};

class EntryField : public SurfaceTest {};

TEST_F(EntryField, KeySequences) {
    const FieldCase cases[] = {
        {"Enter first", 2, {13}, "", "   ", " ^   "},
        {"Backspace at length 0", 2, {8, 13}, "", "   ", " ^   "},
        {"three keys into two cells", 2, {'1', '2', '3', 13}, "12", "12 ", "   ^ "},
        {"lower case letter", 2, {'a', 13}, "A", "A  ", "  ^  "},
        {"Backspace takes back the second", 2, {'4', '5', 8, 13}, "4", "4  ", "  ^  "},
        {"Backspace then another key", 2, {'4', '5', 8, '7', 13}, "47", "47 ", "   ^ "},
        {"blank accepted", 8, {' ', 'Q', 13}, " Q", " Q       ", "   ^       "},
        {"punctuation, Tab, Escape, high codes ignored",
         2,
         {'.', '-', 9, 27, 128, 200, 255, '+', 13},
         "",
         "   ",
         " ^   "},
        {"key without a character: 0 then scan code 72 ('H')", 2, {0, 72, 0, 59, 13}, "H", "H  ", "  ^  "},
        {"full name field",
         8,
         {'t', 'e', 's', 't', '1', '2', '3', '4', '5', 13},
         "TEST1234",
         "TEST1234 ",
         "         ^ "},
        {"Backspace at full length",
         8,
         {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 8, 13},
         "ABCDEFG",
         "ABCDEFG  ",
         "        ^  "},
    };
    const int16_t row = 10, column = 20;
    for (const FieldCase& c : cases) {
        reset_program();
        display_open(GraphicsMode);
        for (int16_t key : c.keys) script_key(key);
        char buffer[9];
        std::memset(buffer, 'x', sizeof buffer);
        char* result = read_field(row, column, c.max_len, buffer);
        EXPECT_EQ(result, buffer) << c.what;
        EXPECT_STREQ(buffer, c.text) << c.what;
        EXPECT_EQ(text_at(row, column, c.max_len + 1), c.field) << c.what;
        EXPECT_EQ(text_at(row + 1, column - 1, c.max_len + 3), c.caret_row) << c.what;
        EXPECT_EQ(script_keys_left(), 0u) << c.what;
    }
}

TEST_F(EntryField, TypedTextIsPrintedAndTheCaretIsGreen) {
    script_keys("7\r");
    char buffer[3];
    read_field(20, 49, 2, buffer);
    EXPECT_EQ(ink_at(20, 49), 15) << "typed characters are console output";
    EXPECT_EQ(ink_at(21, 50), 10) << "the caret is drawn in colour 10";
    EXPECT_EQ(surface.text_colour, 10);
}

TEST_F(EntryField, TheFieldStartsEmptyWhateverTheBufferHeld) {
    char buffer[9] = "OLDNAME";
    script_keys("\r");
    read_field(19, 65, 8, buffer);
    EXPECT_STREQ(buffer, "");
}

TEST_F(EntryField, RunningOutOfKeysFailsInsteadOfWaiting) {
    script_keys("12");
    char buffer[3];
    EXPECT_THROW(read_field(20, 49, 2, buffer), ScriptExhausted);
}

} // namespace
