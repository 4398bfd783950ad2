// The four menu commands through the poll, and saving that never loses the
// earlier file.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "blocks/history.h"
#include "devices/input.h"
#include "devices/key_codes.h"
#include "files/block_file.h"
#include "files/file_save.h"
#include "screen/layout.h"
#include "ui/event_poll.h"
#include "ui/undo_commands.h"

namespace {

// These are screen pixels. Each Y paired with MenuX lands on one menu command, so a test chooses a
// command by where it presses.
constexpr int MenuX = 470;
constexpr int NewY = 135, SaveY = 165, LoadY = 200, QuitY = 230;

// Queues one pointer state and runs one pass of the editor's event handling. The result is 1 while
// the program goes on and 0 once the user has agreed to quit.
int16_t poll(int x, int y, bool left) {
    script_pointer(int16_t(x), int16_t(y), left);
    return handle_event();
}

// The keys are queued before the click because the prompt reads them inside the same handle_event
// call. A prompt that runs out of keys throws ScriptExhausted, and one that stops early is caught
// by the check for keys left over.
int16_t press(int y, const char* keys) {
    script_keys(keys);
    int16_t result = poll(MenuX, y, true);
    EXPECT_EQ(script_keys_left(), 0u) << "every queued key is used";
    return result;
}

class FileCommands : public StartedEditor {
protected:
    TempFolder folder;

    // Picks colour and block first, because the cell is painted with whatever is current at that
    // moment. Both stay selected afterwards, which later checks rely on. For paint(3, 12, 2, 5)
    // the presses are at (500, 400), (320, 124) and (25, 55); the last poll reports the button up,
    // away from the grid.
    void paint(int block, int colour, int c, int r) {
        poll(colour * 40 + 20, 400, true);
        poll(320, 31 + 31 * block, true);
        poll(10 * c + 5, 10 * r + 5, true);
        poll(500, 300, false);
    }
};

TEST_F(FileCommands, SaveWithoutANameWritesNoname) {
    EXPECT_EQ(press(SaveY, "\r"), 1);
    // The size is 8 blocks of 30 x 30 two-byte cells, 14400 bytes, followed by 16 palette entries
    // of 6 bytes, 96 more.
    EXPECT_EQ(read_bytes("NONAME.BLK").size(), 14496u);
    EXPECT_STREQ(editor.file_name, "NONAME.BLK");
    EXPECT_EQ(text_at(5, 63, 14), "[NONAME.BLK  ]");
    EXPECT_EQ(ink_at(5, 63), 9);
    EXPECT_TRUE(area_is(351, 290, 591, 310, 0)) << "prompt line cleared";
    EXPECT_TRUE(pointer_visible());
    EXPECT_EQ(editor.pointer_shown, 1);
}

TEST_F(FileCommands, SavePromptAndTypedName) {
    // No Enter is queued, so the prompt throws while it waits for the next key and its half-typed
    // state stays on the screen to be examined. The name is expected in capitals although it was
    // typed in small letters.
    script_keys("ab1");
    script_pointer(MenuX, SaveY, true);
    EXPECT_THROW(handle_event(), ScriptExhausted);
    EXPECT_EQ(text_at(19, 45, 30), "Enter file to save:[AB1      ]");
    EXPECT_EQ(ink_at(19, 45), 11);
    EXPECT_FALSE(pointer_visible());
}

TEST_F(FileCommands, LoadPrompt) {
    // With nothing queued the prompt throws at its first read, which leaves the empty entry on
    // show.
    script_keys("");
    script_pointer(MenuX, LoadY, true);
    EXPECT_THROW(handle_event(), ScriptExhausted);
    EXPECT_EQ(text_at(19, 45, 29), "Enter file to load:[        ]");
}

TEST_F(FileCommands, PaintingOneCellChangesOneByte) {
    press(SaveY, "first\r");
    paint(3, 12, 2, 5);
    press(SaveY, "second\r");
    std::vector<uint8_t> first = read_bytes("FIRST.BLK"), second = read_bytes("SECOND.BLK");
    ASSERT_EQ(second.size(), 14496u);
    // A cell lies at block * 1800 + column * 60 + row * 2, so block 3, cell (2, 5) is 5400 + 120 +
    // 10 = 5530. Colour 12 fits in the low byte, which comes first, so the byte after it stays as
    // it was.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i], i == 5530 ? 12 : first[i]) << "offset " << i;
}

TEST_F(FileCommands, AnEntryOfBlanksIsUsedAsTyped) {
    // Only an entry with no characters at all falls back to NONAME; two blanks count as a name and
    // get the extension like any other.
    press(SaveY, "  \r");
    EXPECT_EQ(read_bytes("  .BLK").size(), 14496u);
    EXPECT_STREQ(editor.file_name, "  .BLK");
}

TEST_F(FileCommands, LoadingAMissingFileShowsTheMessageAndChangesNothingElse) {
    paint(0, 5, 1, 1);
    uint8_t before[ScreenHeight][ScreenWidth];
    // Taken after painting and before the prompt opens, so the comparison below sees only what the
    // failed load drew.
    std::memcpy(before, surface.pixels, sizeof before);
    BlockBank bank = block_bank;
    EXPECT_EQ(press(LoadY, "test\r"), 1);
    EXPECT_EQ(text_at(19, 45, 24), "TEST.BLK - Not Avaliable");
    EXPECT_EQ(std::memcmp(&bank, &block_bank, sizeof bank), 0);
    EXPECT_EQ(text_at(5, 50, 26), "Current File:[           ]") << "FileField unchanged";
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) {
            // Two areas may differ: the one around the prompt line, where the message now stands,
            // and a strip in the top text row.
            bool prompt = x >= 301 && x <= 619 && y >= 283 && y <= 350;
            bool readout = y < 16 && x >= 440 && x < 584;
            if (!prompt && !readout && surface.pixels[y][x] != before[y][x]) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") changed";
                // Stops at the first changed pixel, since a wrongly repainted screen would
                // otherwise report a failure for each of its pixels.
                return;
            }
        }
    EXPECT_TRUE(pointer_visible());
}

TEST_F(FileCommands, LoadingSomethingThatIsNotAFileShowsTheMessage) {
    // A folder cannot be read as a file; a named pipe would wait for a
    // writer that never comes.
    std::filesystem::create_directory("DIR.BLK");
    ASSERT_EQ(mkfifo("PIPE.BLK", 0666), 0) << std::strerror(errno);
    struct Case {
        const char *typed, *message;
    };
    const Case cases[] = {{"dir\r", "DIR.BLK - Not Avaliable"}, {"pipe\r", "PIPE.BLK - Not Avaliable"}};
    for (const Case& c : cases) {
        BlockBank bank = block_bank;
        EXPECT_EQ(press(LoadY, c.typed), 1);
        EXPECT_EQ(text_at(19, 45, int(std::strlen(c.message))), c.message);
        EXPECT_EQ(std::memcmp(&bank, &block_bank, sizeof bank), 0) << c.message;
        EXPECT_EQ(text_at(5, 50, 26), "Current File:[           ]") << c.message;
    }
}

TEST_F(FileCommands, LoadShowsWhatWasLoaded) {
    // A file written by hand: block 2 has colour 9 at (4, 6); entry 9 is
    // 10, 20, 30; entry 0 is 1, 2, 3.
    std::vector<uint8_t> bytes(BlockFileSize, 0);
    // The offset is 3600 for block 2, 240 for column 4 and 12 for row 6, together 3852. The high
    // byte at 3853 stays zero.
    bytes[2 * 900 * 2 + 4 * 60 + 6 * 2] = 9;
    // Each entry holds red, green and blue as two-byte values, low byte first. Entry 9 starts at
    // 14454 and gets 9, 18 and 27, the numbers the bars and readouts are checked against below.
    for (int i = 0; i < 16; ++i) {
        bytes[14400 + 6 * i] = uint8_t(i);
        bytes[14400 + 6 * i + 2] = uint8_t(2 * i);
        bytes[14400 + 6 * i + 4] = uint8_t(3 * i);
    }
    write_bytes("LOADME.BLK", bytes);
    // Colour and block are chosen before the load, because the load must keep the selection and
    // redraw grid, bars and numbers for it.
    poll(9 * 40 + 20, 400, true); // current colour 9
    poll(320, 31 + 62, true);     // current block 2
    EXPECT_EQ(press(LoadY, "loadme\r"), 1);

    EXPECT_EQ(block_cell(2, 4, 6), 9);
    // Grid cells are 10 pixels apart. Cell (4, 6) is checked from 41 to 49 and from 61 to 69,
    // which leaves out the pixels at 40 and 60 where the cell begins.
    EXPECT_TRUE(area_is(41, 61, 49, 69, 9)) << "grid shows the loaded cell of block 2";
    // A thumbnail has one pixel per cell, starting at x 311 and 31 pixels further down for each
    // block.
    EXPECT_EQ(pixel(311 + 4, 31 + 62 + 6), 9) << "thumbnail 2";
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(surface.levels[i][0], i) << "entry " << i;
        EXPECT_EQ(surface.levels[i][1], 2 * i) << "entry " << i;
        EXPECT_EQ(surface.levels[i][2], 3 * i) << "entry " << i;
    }
    // A bar begins at x 57 and is one pixel wider than its level: level 9 fills 57 to 66, and
    // blue's 27 fills 57 to 84.
    EXPECT_TRUE(area_is(57, 303, 57 + 9, 315, 4)) << "red bar of entry 9";
    // The rest of the track must be empty up to 120, which is where a bar of level 63 would end.
    EXPECT_TRUE(area_is(57 + 10, 303, 120, 315, 0));
    EXPECT_TRUE(area_is(57, 335, 57 + 27, 347, 1)) << "blue bar of entry 9";
    EXPECT_EQ(text_at(20, 25, 2), " 9");
    EXPECT_EQ(text_at(21, 25, 2), "18");
    EXPECT_EQ(text_at(22, 25, 2), "27");
    EXPECT_EQ(text_at(5, 63, 14), "[LOADME.BLK  ]");
    EXPECT_EQ(editor.current_block, 2);
    EXPECT_EQ(editor.current_colour, 9);
    // The screen counts blocks from 1, so current_block 2 is shown as 3.
    EXPECT_EQ(text_at(1, 48, 1), "3");
    EXPECT_TRUE(pointer_visible());
}

TEST_F(FileCommands, NewFileClearsBlocksKeepsPaletteAndShowsTheCurrentBlock) {
    // Two blocks are painted so that clearing only the block on show would be noticed.
    paint(4, 6, 3, 3);
    paint(0, 6, 0, 0);
    // Painting in block 0 made that block current; block 4 is chosen again so that the test can
    // tell a kept selection from one reset to 0.
    poll(320, 31 + 31 * 4, true); // block 4 current
    script_keys("30\r");
    poll(48, 309, true); // red of colour 6 -> 30
    // Saving under a name fills the FileField, which gives NEW something to clear.
    press(SaveY, "keep\r");
    EXPECT_EQ(press(NewY, ""), 1);

    for (int b = 0; b < BlocksInBank; ++b)
        for (int i = 0; i < CellsPerBlock; ++i) ASSERT_EQ(block_bank.blocks[b].cells[i], 0);
    EXPECT_EQ(palette.entries[6].red, 30);
    EXPECT_EQ(surface.levels[6][0], 30);
    EXPECT_EQ(editor.current_colour, 6);
    EXPECT_EQ(editor.current_block, 4);
    EXPECT_TRUE(area_is(31, 31, 39, 39, 0)) << "grid cleared";
    EXPECT_EQ(pixel(314, 31 + 124 + 3), 0) << "thumbnail cleared";
    // The marker moves down 31 pixels per block: y is 46 for block 0 and 170 for block 4. The next
    // check makes sure it did not jump back to block 0.
    EXPECT_EQ(pixel(357, 41 + 124 + 5), 4) << "marker beside block 4";
    EXPECT_EQ(pixel(357, 46), 0);
    EXPECT_EQ(text_at(1, 48, 1), "5");
    EXPECT_EQ(text_at(5, 63, 14), "[            ]");
    EXPECT_STREQ(editor.name_entry, "");
    // Painting goes to the block the grid shows.
    poll(35, 35, true);
    EXPECT_EQ(block_cell(4, 3, 3), 6);
}

// Escape at a file prompt: as if the command had not been chosen, whatever
// was typed before it.
TEST_F(FileCommands, EscapeCancelsAFilePrompt) {
    struct Case {
        const char* what;
        int y;
        // Key codes rather than text, because an extended key arrives as two codes, ExtendedKey
        // and then a scan code.
        std::vector<int16_t> keys;
    };
    const Case cases[] = {
        {"SAVE, Escape at once", SaveY, {EscapeKey}},
        {"SAVE, a name typed", SaveY, {'n', 'e', 'w', EscapeKey}},
        {"SAVE, a name and a key without a character", SaveY, {'a', ExtendedKey, ScanLeft, BackspaceKey, EscapeKey}},
        {"LOAD, Escape at once", LoadY, {EscapeKey}},
        {"LOAD, the name of a file typed", LoadY, {'o', 't', 'h', 'e', 'r', EscapeKey}},
    };
    std::vector<uint8_t> other(BlockFileSize, 3);
    for (const Case& c : cases) {
        // Each case starts from a fresh editor, but the folder is shared by all of them, so the
        // files of the case before must be put back by hand as well.
        reset_program();
        init_screen();
        std::filesystem::remove("WORK.BLK");
        write_bytes("OTHER.BLK", other);
        press(SaveY, "work\r");
        poll(500, 300, false);
        // The failed load leaves WORK.BLK as the current file, so the message is all that Escape
        // has to clear away.
        press(LoadY, "gone\r"); // a message in the PromptArea, which the prompt takes away
        poll(500, 300, false);
        // Read before the painting below, so a cancelled SAVE that wrote the file after all would
        // change these bytes.
        std::vector<uint8_t> saved = read_bytes("WORK.BLK");
        paint(2, 5, 4, 4); // unsaved work
        BlockBank bank = block_bank;
        int steps = history_usage().undo_steps;
        // The whole buffers are kept, not just the strings, so typed characters left behind the
        // terminating zero also count as a change.
        char name_entry[sizeof editor.name_entry], file_name[sizeof editor.file_name];
        std::memcpy(name_entry, editor.name_entry, sizeof name_entry);
        std::memcpy(file_name, editor.file_name, sizeof file_name);

        for (int16_t key : c.keys) script_key(key);
        EXPECT_EQ(poll(MenuX, c.y, true), 1) << c.what;
        EXPECT_EQ(script_keys_left(), 0u) << c.what;
        poll(500, 300, false);

        EXPECT_TRUE(area_is(PromptArea.x1, PromptArea.y1, PromptArea.x2, PromptArea.y2, 0)) << c.what;
        EXPECT_EQ(std::memcmp(name_entry, editor.name_entry, sizeof name_entry), 0) << c.what;
        EXPECT_EQ(std::memcmp(file_name, editor.file_name, sizeof file_name), 0) << c.what;
        EXPECT_EQ(text_at(5, 63, 14), "[WORK.BLK    ]") << c.what;
        EXPECT_EQ(std::memcmp(&bank, &block_bank, sizeof bank), 0) << c.what;
        EXPECT_EQ(history_usage().undo_steps, steps) << c.what << ": no step";
        EXPECT_TRUE(work_unsaved()) << c.what;
        EXPECT_EQ(read_bytes("WORK.BLK"), saved) << c.what;
        EXPECT_EQ(read_bytes("OTHER.BLK"), other) << c.what;
        // The exact list also catches a file created under the half-typed name, such as NEW.BLK.
        EXPECT_EQ(folder_entries(), (std::vector<std::string>{"OTHER.BLK", "WORK.BLK"})) << c.what;
        EXPECT_TRUE(pointer_visible()) << c.what;
        EXPECT_EQ(editor.pointer_shown, 1) << c.what;
    }
}

TEST_F(FileCommands, LeftLeftDeleteInANameTypeNothing) {
    script_keys("tre");
    // Each of these keys is two codes, and both must be swallowed: a scan code taken for a
    // character, or a Delete that removed one, would give a name other than TREES.
    for (int16_t scan : {ScanLeft, ScanLeft, ScanDelete}) {
        script_key(ExtendedKey);
        script_key(scan);
    }
    EXPECT_EQ(press(SaveY, "es\r"), 1);
    EXPECT_STREQ(editor.file_name, "TREES.BLK");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"TREES.BLK"});
}

TEST_F(FileCommands, SavingTwiceReplacesTheFirstFile) {
    press(SaveY, "twice\r");
    paint(0, 1, 0, 0);
    press(SaveY, "twice\r");
    // Offset 0 is the low byte of cell (0, 0) in block 0. It was 0 in the first save and is 1 only
    // if the second save replaced the contents.
    EXPECT_EQ(read_bytes("TWICE.BLK")[0], 1);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"TWICE.BLK"});
}

TEST_F(FileCommands, SavingKeepsThePermissionBitsOfTheReplacedFile) {
    press(SaveY, "perm\r");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so the mode must have
    // been carried over from the old file.
    ASSERT_EQ(chmod("PERM.BLK", 0640), 0);
    press(SaveY, "perm\r");
    struct stat info;
    ASSERT_EQ(stat("PERM.BLK", &info), 0);
    // The mask drops the file type bits, which st_mode holds together with the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(FileCommands, QuitAnswers) {
    struct Case {
        int16_t key;
        int16_t result;
    } cases[] = {{'y', 0}, {'Y', 0}, {'n', 1}, {'N', 1}, {13, 1}, {'q', 1}, {0, 1}, {EscapeKey, 1}};
    for (const Case& c : cases) {
        reset_program();
        init_screen();
        paint(1, 3, 2, 2);
        BlockBank bank = block_bank;
        script_key(c.key);
        EXPECT_EQ(poll(MenuX, QuitY, true), c.result) << "key " << c.key;
        EXPECT_EQ(std::memcmp(&bank, &block_bank, sizeof bank), 0);
        // On the way out the question stays on the screen and the pointer stays hidden; any other
        // answer must put both back for the editing that follows.
        if (c.result == 0) {
            EXPECT_FALSE(pointer_visible());
            EXPECT_EQ(editor.pointer_shown, 0);
            EXPECT_EQ(text_at(19, 55, 11), "Quit? (Y/N)");
        } else {
            EXPECT_TRUE(pointer_visible()) << "key " << c.key;
            EXPECT_EQ(editor.pointer_shown, 1);
            EXPECT_TRUE(area_is(PromptArea.x1, PromptArea.y1, PromptArea.x2, PromptArea.y2, 0)) << "key " << c.key;
        }
    }
}

TEST_F(FileCommands, QuitEchoesTheKeyAfterThePrompt) {
    script_key('y');
    poll(MenuX, QuitY, true);
    EXPECT_EQ(text_at(19, 55, 12), "Quit? (Y/N)y");
}

TEST_F(FileCommands, CloseButtonAsksTheQuitQuestion) {
    // No command is pressed here: the button is up and the pointer is off the menu, so only the
    // close request can bring up the question.
    script_close_request();
    script_key('n');
    EXPECT_EQ(poll(100, 100, false), 1);
    EXPECT_TRUE(pointer_visible());
    script_close_request();
    script_key('Y');
    EXPECT_EQ(poll(100, 100, false), 0);
}

// A close request made while the Quit question waits is answered by it: the
// question does not come again.
TEST_F(FileCommands, OneQuitQuestionAnswersACloseRequestMadeWhileItWaits) {
    struct Case {
        const char* what;
        bool asked_by_close; // else by QUIT
    };
    const Case cases[] = {{"QUIT, then the close button", false}, {"the close button twice", true}};
    for (const Case& c : cases) {
        // This request is queued ahead of the answer, so it arrives while the question is already
        // waiting. The question itself is opened by the QUIT press or by the separate request
        // below.
        script_close_request_among_keys();
        script_key('n');
        if (c.asked_by_close) script_close_request();
        EXPECT_EQ(c.asked_by_close ? poll(100, 100, false) : poll(MenuX, QuitY, true), 1) << c.what;
        EXPECT_EQ(script_keys_left(), 0u) << c.what;
        int16_t result = -1;
        // No key is left by now, so a second question would throw ScriptExhausted. The starting
        // value of -1 keeps that from passing as an answer.
        EXPECT_NO_THROW(result = poll(100, 100, false)) << c.what << ": the question came again";
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_TRUE(pointer_visible()) << c.what;
    }
}

TEST_F(FileCommands, CloseRequestDuringAPromptWaitsForThePromptToEnd) {
    // The order matters: the request arrives between the digit and Enter, in the middle of the
    // entry. The level must still be taken as 5, for entry 0 because no other colour was chosen.
    script_keys("5");
    script_close_request_among_keys();
    script_keys("\r");
    EXPECT_EQ(poll(48, 309, true), 1) << "the level prompt ends as usual";
    EXPECT_EQ(palette.entries[0].red, 5);
    // The next poll asks the Quit question.
    script_key('y');
    EXPECT_EQ(poll(100, 100, false), 0);
}

// ---- saving that fails ------------------------------------------------------

class SaveFailures : public FileCommands {
protected:
    // What WORK.BLK held after its one good save; a failed save must leave exactly these bytes.
    std::vector<uint8_t> earlier;

    // The base SetUp runs first because the presses need a started editor. WORK.BLK must be read
    // back before a test tries its failing save.
    void SetUp() override {
        FileCommands::SetUp();
        press(SaveY, "work\r"); // the earlier file
        earlier = read_bytes("WORK.BLK");
        paint(0, 2, 5, 5); // then more work that the failed save would write
        press(NewY, "");   // forget the name in the FileField
    }

    // Call it straight after a failed save as "work", while the message is still on the prompt
    // line.
    void expect_earlier_file_intact(const char* what) {
        EXPECT_EQ(read_bytes("WORK.BLK"), earlier) << what;
        EXPECT_EQ(text_at(19, 45, 24), "WORK.BLK - Not Avaliable") << what;
        EXPECT_EQ(text_at(5, 63, 14), "[            ]") << what << ": FileField left as it was";
        EXPECT_TRUE(pointer_visible()) << what;
    }
};

ssize_t failing_write(int, const void*, size_t length) {
    // A disk that fills up part-way: the first write is short, the next fails.
    static bool first = true;
    // The flag goes back to true after the failure, so calls come in pairs and the next save
    // starts again with a short write. For 14496 bytes the first call reports 4832 without writing
    // anything.
    if (first) {
        first = false;
        return ssize_t(length / 3);
    }
    first = true;
    errno = ENOSPC;
    return -1;
}

TEST_F(SaveFailures, AWriteThatFailsPartWay) {
    set_file_writer(failing_write);
    press(SaveY, "work\r");
    // The writer is set for the whole program, so it is taken out before anything else can save
    // through it.
    set_file_writer(nullptr);
    expect_earlier_file_intact("failing write");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"WORK.BLK"}) << "no temporary file left";
}

TEST_F(SaveFailures, AFolderInTheWay) {
    std::filesystem::create_directory("DIR.BLK");
    // The typed name resolves to the folder itself, which must neither be replaced nor emptied,
    // and no temporary file may stay beside it.
    press(SaveY, "dir\r");
    EXPECT_EQ(text_at(19, 45, 23), "DIR.BLK - Not Avaliable");
    EXPECT_TRUE(std::filesystem::is_directory("DIR.BLK"));
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"DIR.BLK", "WORK.BLK"}));
}

TEST_F(SaveFailures, AFolderThatIsGone) {
    // The current folder removed while the editor works in it: nothing can
    // be created there any more.
    std::filesystem::path gone = folder.path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    press(SaveY, "work\r");
    EXPECT_EQ(text_at(19, 45, 24), "WORK.BLK - Not Avaliable");
    // File names are relative to the current folder, so the test has to go back before it can read
    // WORK.BLK and list the entries.
    std::filesystem::current_path(folder.path());
    EXPECT_EQ(read_bytes("WORK.BLK"), earlier);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"WORK.BLK"});
}

} // namespace
