// The keyboard entry field: what each key sequence leaves in the buffer, on
// the field row and on the caret row.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cstring>
#include <filesystem>

#include "devices/input.h"
#include "devices/key_codes.h"
#include "files/block_image.h"
#include "files/name_completion.h"
#include "ui/entry_field.h"
#include "ui/event_poll.h"

namespace {

struct FieldCase {
    const char* what;
    int16_t max_len;
    std::vector<int16_t> keys; // ends with Enter (13) or Escape (27)
    const char* text;          // the buffer on return; nullptr: cancelled, the buffer as it was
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
        {"punctuation, Tab, high codes ignored", 2, {'.', '-', 9, 128, 200, 255, '+', 13}, "", "   ", " ^   "},
        // A scan code taken as a character would type Up (72) as "H", Left
        // (75) as "K", Delete (83) as "S", F1 (59) as ";".
        {"keys without a character: Up, F1", 2, {0, ScanUp, 0, ScanF1, 13}, "", "   ", " ^   "},
        {"Left, Left, Delete between letters",
         8,
         {'T', 'R', 'E', 'E', 0, ScanLeft, 0, ScanLeft, 0, ScanDelete, 'S', 13},
         "TREES",
         "TREES    ",
         "      ^    "},
        {"every scan code ignored, Enter's and Escape's codes included",
         2,
         {0, BackspaceKey, 0, EnterKey, 0, EscapeKey, 0, '7', 0, 200, '5', 13},
         "5",
         "5  ",
         "  ^  "},
        {"Escape first", 2, {27}, nullptr, "   ", " ^   "},
        {"Escape after typing", 8, {'n', 'e', 'w', 27}, nullptr, "NEW      ", "    ^      "},
        {"Escape after Backspace and a key without a character", 2, {'4', 8, 0, ScanUp, 27}, nullptr, "   ", " ^   "},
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
        if (c.text) {
            EXPECT_EQ(result, buffer) << c.what;
            EXPECT_STREQ(buffer, c.text) << c.what;
        } else {
            EXPECT_EQ(result, nullptr) << c.what;
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'))
                << c.what << ": a cancelled field leaves the buffer alone";
        }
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

namespace {

// Tab in the file-name field, in a folder of block files: what the field
// shows and returns. Names the editor cannot type, folders and other files
// are passed over; a name in lower case is the same name as in capitals.
class TabCompletion : public SurfaceTest {
protected:
    TempFolder folder;
    void SetUp() override {
        SurfaceTest::SetUp();
        std::vector<uint8_t> empty(BlockFileSize, 0);
        for (const char* name : {"FOREST.BLK", "forest2.blk", "FORT.BLK", "FOREST.blk", "forest-old.blk", "FOG.TXT",
                                 "CAVE.BLK", "FORESTAB.BLK", "FOLK.BLK"})
            write_bytes(name, empty);
        std::filesystem::create_directory("FOLDER.BLK");
    }
};

TEST_F(TabCompletion, TabCompletesFromTheFolderInNameOrderAndGoesThroughTheOthers) {
    struct Case {
        const char* what;
        const char* keys;  // typed, up to and with Enter
        const char* text;  // returned (nullptr: cancelled)
        const char* field; // the field then, 8 cells; the caret stands under the cell after its text
    } cases[] = {
        {"one Tab: the first in name order", "FO\t\r", "FOLK", "FOLK    "},
        {"two Tabs: the next", "FO\t\t\r", "FOREST", "FOREST  "},
        {"through all of them and round again", "FO\t\t\t\t\t\t\r", "FOLK", "FOLK    "},
        {"a typed start in lower case", "for\t\r", "FOREST", "FOREST  "},
        {"a full name, then a shorter one: the caret moves back", "FOREST\t\t\t\t\r", "FOREST", "FOREST  "},
        {"a full name", "FOREST\t\t\t\r", "FORESTAB", "FORESTAB"},
        {"nothing begins with it: nothing changes", "X\t\r", "X", "X       "},
        {"Tab with nothing typed: the first of all", "\t\r", "CAVE", "CAVE    "},
        {"a key after a Tab starts again from what stands", "FORE\t2\t\r", "FOREST2", "FOREST2 "},
        {"Backspace after a Tab", "FOR\t\b\r", "FORES", "FORES   "},
        {"Escape after a Tab cancels", "FO\t\x1b", nullptr, "FOLK    "},
    };
    const int16_t row = 19, column = 65;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_program();
        display_open(GraphicsMode);
        script_keys(c.keys);
        char buffer[9] = "OLD";
        char* result = read_field(row, column, 8, buffer, nth_block_name_starting_with);
        if (c.text) {
            EXPECT_EQ(result, buffer);
            EXPECT_STREQ(buffer, c.text);
        } else {
            EXPECT_EQ(result, nullptr);
            EXPECT_STREQ(buffer, "OLD");
        }
        EXPECT_EQ(text_at(row, column, 8), c.field);
        std::string shown = c.field;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        std::string caret(11, ' ');
        caret[shown.size() + 1] = '^'; // the row read from one cell left of the field
        EXPECT_EQ(text_at(row + 1, column - 1, 11), caret);
        EXPECT_EQ(script_keys_left(), 0u);
    }
}

// Through LOAD FILE: the completed name is the one loaded.
TEST_F(TabCompletion, LoadFileLoadsTheCompletedName) {
    std::vector<uint8_t> bytes(BlockFileSize, 0);
    bytes[0] = 7;
    write_bytes("forest2.blk", bytes);
    reset_program();
    init_screen();
    script_keys("FOR\t\t\r"); // FOREST, then FOREST2 (FORESTAB and FORT after it)
    script_pointer(470, 200, true);
    handle_event();
    script_pointer(470, 200, false);
    handle_event();
    EXPECT_STREQ(editor.file_name, "FOREST2.BLK");
    EXPECT_EQ(block_cell(0, 0, 0), 7);
    EXPECT_EQ(text_at(5, 63, 14), "[FOREST2.BLK ]");
}

} // namespace
