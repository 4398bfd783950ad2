// Files dropped on the window, through the backend's drop event and the
// poll: a table of drops (a block file, one whose name the editor cannot
// type, a picture of one block, a sheet, palette files, a file of another
// kind, two files), each on a fresh editor with a store of its own, then
// checked against the store, the folder the editor works in, the
// PromptArea and one undo; the name a copy gets.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "blocks/board.h"
#include "devices/colour_levels.h"
#include "devices/input.h"
#include "files/block_image.h"
#include "files/file_calls.h"
#include "pictures/palette_text.h"
#include "screen/layout.h"
#include "tamsel-blk/sheet_conversion.h"
#include "ui/copy_offer.h"
#include "ui/event_poll.h"

namespace fs = std::filesystem;

namespace {

// A pointer place for polls that should carry nothing but a queued event: no button is down there
// and no region lies under it.
constexpr int IdleX = 600, IdleY = 460; // outside every region

// One turn of the editor with the pointer at rest. A drop or key queued beforehand is taken by
// this poll, so a caller queues its event first and then calls this.
void poll_idle() {
    script_pointer(IdleX, IdleY, false);
    handle_event();
}

// Ctrl+Z sent the way a user would, so the undo passes through the key handling as well as the
// history.
void undo() {
    script_command_key('z', ModifierCtrl);
    poll_idle();
}

// A bank and palette that differ from the start-up ones everywhere.
void fill_store(BlockBank& bank, Palette& colours, int seed) {
    // Seeds 3 and 9, the two used here, give different values in every cell, since they lie 6
    // apart modulo 16. For block 2, cell 0 the value is (3 + 10) % 16 = 13 with seed 3 and 19 % 16
    // = 3 with seed 9. An import that misses a cell therefore shows.
    for (int b = 0; b < BlocksInBank; ++b)
        for (int k = 0; k < CellsPerBlock; ++k) bank.blocks[b].cells[k] = int16_t((seed + b * 5 + k / 7) % 16);
    // Green falls by 4 from entry to entry whatever the seed, so no two entries of one palette are
    // the same colour and an exact match is unique. Only red and blue tell the palettes of two
    // seeds apart.
    for (int i = 0; i < PaletteEntries; ++i)
        colours.entries[i] = {int16_t((4 * i + seed) % 64), int16_t(63 - 4 * i), int16_t((7 * i + seed) % 64)};
}

// The bytes serve both as the file to drop and as the expected content when a copy on disk is
// compared.
std::vector<uint8_t> block_file_of(const BlockBank& bank, const Palette& colours) {
    std::vector<uint8_t> bytes(BlockFileSize);
    encode_block_image(bank, colours, bytes.data());
    return bytes;
}

// Draws `blocks` blocks starting at block `first`. The check inside is an EXPECT because an ASSERT
// can't be used in a function that returns a value; after a failed encoding the caller still gets
// whatever png holds.
std::vector<uint8_t> sheet_png(const BlockBank& bank, const Palette& colours, int blocks, int first, int scale) {
    std::vector<uint8_t> png;
    int out_of_range = 0;
    std::string error;
    SheetShape shape = {blocks, SheetLayout::Grid, scale, 0};
    EXPECT_TRUE(encode_sheet_png(bank, colours, shape, first, png, out_of_range, error)) << error;
    return png;
}

// Compares raw bytes, so one differing cell anywhere in the bank is enough to fail.
bool same_bank(const BlockBank& a, const BlockBank& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_palette(const Palette& a, const Palette& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each test gets a started editor, a temporary folder and a known store. The known store is kept
// in before_bank and before_palette, against which "nothing changed" and "undone" are judged.
class DroppedFiles_ : public StartedEditor {
protected:
    TempFolder folder;
    // The editor's own store before the drop: different from every file's.
    BlockBank before_bank{};
    Palette before_palette{};
    // The base class starts the editor first; the known store is written over the start-up one
    // afterwards, or it would be lost to the start.
    void SetUp() override {
        StartedEditor::SetUp();
        fill_store(before_bank, before_palette, 3);
        block_bank = before_bank;
        palette = before_palette;
        fs::create_directory("elsewhere");
    }
    // The pointers lead into the strings of `paths`, which the caller keeps alive until the poll
    // below has taken the drop. The list's order is kept.
    void drop(const std::vector<std::string>& paths) {
        std::vector<const char*> pointers;
        for (const std::string& p : paths) pointers.push_back(p.c_str());
        script_drop(pointers.data(), int(pointers.size()));
        poll_idle();
    }
};

// Reads 33 characters from column 45 of the prompt row, trailing blanks included; callers pass it
// through trimmed() before comparing.
std::string prompt_line() { return text_at(PromptRow, 45, 33); }

// Takes blanks off the end only. A line of nothing but blanks becomes "", which is how a row
// checks that no message stands.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_F(DroppedFiles_, EachKindOfFileDoesWhatItsRowSays) {
    BlockBank file_bank{};
    Palette file_palette{};
    fill_store(file_bank, file_palette, 9);
    std::string home = fs::current_path().string();
    std::string elsewhere = home + "/elsewhere";

    // One row of the table. `make` runs after the editor's restart, so it may also set editor
    // state, and `check` runs before the undo.
    struct Case {
        const char* what;
        std::function<std::vector<std::string>()> make; // the files dropped
        int answer;                                     // the button chosen when asked; -1: none asked
        std::function<void()> check;                    // the store, folder and screen after the drop
        bool one_step;                                  // an undo brings the editor's store back
    };
    // The lambdas hold the locals above by reference, so those must stay unchanged and alive while
    // the loop runs.
    const Case cases[] = {
        {"a block file in another folder",
         [&] {
             write_bytes(elsewhere + "/FOREST.BLK", block_file_of(file_bank, file_palette));
             write_bytes(elsewhere + "/FOREST.BRD",
                         std::vector<uint8_t>({'1', '.', '.', '.', '.', '.', '.', '.', '.', '.', '\n'}));
             return std::vector<std::string>{elsewhere + "/FOREST.BLK"};
         },
         -1,
         [&] {
             EXPECT_TRUE(same_bank(block_bank, file_bank));
             EXPECT_TRUE(same_palette(palette, file_palette));
             EXPECT_EQ(fs::current_path().string(), elsewhere) << "the editor works in the file's folder";
             EXPECT_STREQ(editor.file_name, "FOREST.BLK");
             // The name field is 12 characters wide between its brackets, so the ten of FOREST.BLK
             // are followed by two blanks.
             EXPECT_EQ(text_at(5, 63, 14), "[FOREST.BLK  ]");
         },
         true},
        {"a block file whose name the editor cannot type, copy taken",
         [&] {
             write_bytes(elsewhere + "/forest tiles (old).blk", block_file_of(file_bank, file_palette));
             return std::vector<std::string>{elsewhere + "/forest tiles (old).blk"};
         },
         0,
         [&] {
             EXPECT_TRUE(same_bank(block_bank, file_bank));
             EXPECT_TRUE(same_palette(palette, file_palette));
             EXPECT_EQ(fs::current_path().string(), elsewhere);
             // The stem is the first eight usable characters in capitals: "forest tiles (old)"
             // gives "forest t", its blank kept.
             EXPECT_STREQ(editor.file_name, "FOREST T.BLK");
             EXPECT_EQ(read_bytes(elsewhere + "/FOREST T.BLK"), block_file_of(file_bank, file_palette));
             EXPECT_EQ(read_bytes(elsewhere + "/forest tiles (old).blk"), block_file_of(file_bank, file_palette))
                 << "the original as it was";
             std::string asked = script_last_question();
             EXPECT_NE(asked.find("forest tiles (old).blk: the editor cannot use this name"), std::string::npos)
                 << asked;
             // The question's text lists its buttons one to a line in order, so answer 0 is the
             // copy and answer 1 is Cancel. The newlines around them make sure each is a whole
             // line.
             EXPECT_NE(asked.find("\nOpen a copy as FOREST T.BLK\nCancel\n"), std::string::npos) << asked;
         },
         true},
        {"a block file whose name the editor cannot type, cancelled",
         [&] {
             write_bytes(elsewhere + "/forest-old.blk", block_file_of(file_bank, file_palette));
             return std::vector<std::string>{elsewhere + "/forest-old.blk"};
         },
         1,
         [&] {
             EXPECT_TRUE(same_bank(block_bank, before_bank));
             EXPECT_TRUE(same_palette(palette, before_palette));
             EXPECT_EQ(fs::current_path().string(), home) << "the editor stays where it was";
             // FORESTOL.BLK is the name a copy would have had, the hyphen being skipped. Its
             // absence shows that nothing is written before the answer.
             EXPECT_FALSE(fs::exists(elsewhere + "/FORESTOL.BLK"));
             EXPECT_EQ(trimmed(prompt_line()), "");
         },
         false},
        {"a picture of one block",
         [&] {
             // The target is block 5 while the picture shows block 2 of the file's bank, so an
             // import that used the source's number would fail. Drawing it in the editor's own
             // palette gives each colour an exact match, and the cells must come back with the
             // same numbers.
             editor.current_block = 5;
             write_bytes("one.png", sheet_png(file_bank, before_palette, 1, 2, 1));
             return std::vector<std::string>{home + "/one.png"};
         },
         -1,
         [&] {
             for (int b = 0; b < BlocksInBank; ++b) {
                 const Block& expected = b == 5 ? file_bank.blocks[2] : before_bank.blocks[b];
                 EXPECT_EQ(std::memcmp(&block_bank.blocks[b], &expected, sizeof expected), 0) << "block " << b;
             }
             EXPECT_TRUE(same_palette(palette, before_palette));
             EXPECT_EQ(trimmed(prompt_line()), "one.png - Imported");
         },
         true},
        {"a sheet of all eight, in another palette: the nearest entries",
         [&] {
             write_bytes("sheet.png", sheet_png(file_bank, file_palette, BlocksInBank, 0, 2));
             return std::vector<std::string>{home + "/sheet.png"};
         },
         -1,
         [&] {
             EXPECT_TRUE(same_palette(palette, before_palette)) << "the palette stays";
             // Every cell is the entry of the editor's palette nearest to
             // the colour the sheet shows for it.
             for (int b = 0; b < BlocksInBank; ++b)
                 for (int k = 0; k < CellsPerBlock; ++k) {
                     const PaletteEntry& shown = file_palette.entries[file_bank.blocks[b].cells[k]];
                     int got = block_bank.blocks[b].cells[k];
                     // Squared distance over the 8-bit levels. Differences of 3, 0 and 4 give 9 +
                     // 0 + 16 = 25; the root isn't needed just to compare.
                     auto distance = [&](const PaletteEntry& e) {
                         long dr = eight_bit_value(e.red) - eight_bit_value(shown.red);
                         long dg = eight_bit_value(e.green) - eight_bit_value(shown.green);
                         long db = eight_bit_value(e.blue) - eight_bit_value(shown.blue);
                         return dr * dr + dg * dg + db * db;
                     };
                     // Less or equal lets either of two equally near entries pass. A failed ASSERT
                     // leaves only this lambda, so the row's undo and the later rows still run.
                     for (int i = 0; i < PaletteEntries; ++i)
                         ASSERT_LE(distance(palette.entries[got]), distance(palette.entries[i]))
                             << "block " << b << ", cell " << k << ": entry " << got << " is not the nearest";
                 }
             EXPECT_EQ(trimmed(prompt_line()), "sheet.png - Imported");
         },
         true},
        {"a picture that is no block or sheet",
         [&] {
             // With a block side of 30 cells, 31 by 30 is one column too wide. The PNG itself is
             // well formed, so its size is what gets it refused.
             std::vector<uint8_t> png, pixels(31 * 30, 1);
             std::string error;
             PngColour entries[2] = {{0, 0, 0}, {255, 255, 255}};
             EXPECT_TRUE(write_indexed_png(pixels.data(), 31, 30, entries, 2, 0, png, error));
             write_bytes("odd.png", png);
             return std::vector<std::string>{home + "/odd.png"};
         },
         -1,
         [&] {
             EXPECT_TRUE(same_bank(block_bank, before_bank));
             EXPECT_EQ(trimmed(prompt_line()), "odd.png - Not a block or sheet");
         },
         false},
        {"a GIMP palette",
         [&] {
             // The comparison in the check is exact, so the palette's levels must survive being
             // written as text and read again without rounding away.
             std::string text = format_palette(file_palette, PaletteFormat::Gimp, "mine");
             write_bytes("mine.gpl", std::vector<uint8_t>(text.begin(), text.end()));
             return std::vector<std::string>{home + "/mine.gpl"};
         },
         -1,
         [&] {
             EXPECT_TRUE(same_palette(palette, file_palette));
             EXPECT_TRUE(same_bank(block_bank, before_bank));
             // Storing the palette isn't enough: the display's levels must follow it in the same
             // poll.
             for (int i = 0; i < PaletteEntries; ++i)
                 EXPECT_EQ(surface.levels[i][0], file_palette.entries[i].red) << "display entry " << i;
             EXPECT_EQ(trimmed(prompt_line()), "mine.gpl - Palette taken");
         },
         true},
        {"a palette of three hex lines: the first three entries",
         [&] {
             // The lines are #ff0000, #00ff00 and #0000ff. A full ff becomes 63, the top of the
             // palette's range, and the entries after the third keep their old colours.
             write_bytes("three.hex",
                         std::vector<uint8_t>({'#', 'f', 'f', '0',  '0', '0', '0', '\n', '#', '0', '0', 'f',
                                               'f', '0', '0', '\n', '#', '0', '0', '0',  '0', 'f', 'f', '\n'}));
             return std::vector<std::string>{home + "/three.hex"};
         },
         -1,
         [&] {
             Palette expected = before_palette;
             expected.entries[0] = {63, 0, 0};
             expected.entries[1] = {0, 63, 0};
             expected.entries[2] = {0, 0, 63};
             EXPECT_TRUE(same_palette(palette, expected));
         },
         true},
        {"a file of another kind",
         [&] {
             write_bytes("notes.doc", std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o', '\n'}));
             return std::vector<std::string>{home + "/notes.doc"};
         },
         -1,
         [&] {
             EXPECT_TRUE(same_bank(block_bank, before_bank));
             EXPECT_TRUE(same_palette(palette, before_palette));
             EXPECT_EQ(trimmed(prompt_line()), "Not a block file, PNG or palette");
         },
         false},
        {"two block files at once",
         [&] {
             // Both files would open if dropped alone, so the refusal can only come from their
             // number.
             write_bytes("A.BLK", block_file_of(file_bank, file_palette));
             write_bytes("B.BLK", block_file_of(file_bank, file_palette));
             return std::vector<std::string>{home + "/A.BLK", home + "/B.BLK"};
         },
         -1,
         [&] {
             EXPECT_TRUE(same_bank(block_bank, before_bank));
             EXPECT_TRUE(same_palette(palette, before_palette));
             EXPECT_EQ(trimmed(prompt_line()), "Drop one file at a time");
         },
         false},
        {"a file that is gone", [&] { return std::vector<std::string>{home + "/GONE.BLK"}; }, -1,
         [&] {
             EXPECT_TRUE(same_bank(block_bank, before_bank));
             EXPECT_EQ(trimmed(prompt_line()), "GONE.BLK - Not Avaliable");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts anew, so no history, prompt or question count carries over. The store
        // is filled after the start, and the folder is set before `make`, which writes some files
        // by relative name.
        reset_program();
        init_screen();
        fs::current_path(home);
        block_bank = before_bank;
        palette = before_palette;
        std::vector<std::string> paths = c.make();
        // The question comes up inside the drop's poll, so its answer has to be waiting before
        // that.
        if (c.answer >= 0) script_answer(c.answer);
        drop(paths);
        EXPECT_EQ(script_questions(), c.answer >= 0 ? 1 : 0);
        c.check();
        // Sent for every row, but judged only where the drop should have been a step. One undo
        // must bring back blocks and palette together.
        undo();
        if (c.one_step) {
            EXPECT_TRUE(same_bank(block_bank, before_bank)) << "one undo brings the blocks back";
            EXPECT_TRUE(same_palette(palette, before_palette)) << "one undo brings the palette back";
        }
        // A row may have moved the editor into the other folder. Emptying that folder keeps a copy
        // such as FOREST T.BLK from counting as a taken name in a later row.
        fs::current_path(home);
        for (const auto& entry : fs::directory_iterator(elsewhere)) fs::remove(entry.path());
    }
}

// The last extension is dropped, other characters are skipped and the rest is put in capitals:
// "a.b.blk" gives AB. With nothing usable left the stem is NONAME, while ".blk" counts as a name
// without an extension. Bytes of accented letters are skipped too, leaving MLUT.
TEST(FittingCopyName, TheFirstEightLettersDigitsOrBlanksMadeFreeWithANumber) {
    TempFolder folder;
    struct Case {
        const char* name;
        // A number replaces the end of a full stem: with FORESTOL taken comes FORESTO1, and once 1
        // to 9 are gone the stem loses one more letter for FOREST10. A short stem just grows, ABC
        // to ABC1. Lower-case forestol.blk also counts as taken.
        std::vector<const char*> present; // files already in the folder
        const char* copy;
    } cases[] = {
        {"forest-old.blk", {}, "FORESTOL.BLK"},
        {"forest tiles (old).blk", {}, "FOREST T.BLK"},
        {"a.b.blk", {}, "AB.BLK"},
        {"ab", {}, "AB.BLK"},
        {"---.blk", {}, "NONAME.BLK"},
        {".blk", {}, "BLK.BLK"},
        {"\xc3\xbcml\xc3\xa4ut.blk", {}, "MLUT.BLK"},
        {"forest-old.blk", {"FORESTOL.BLK"}, "FORESTO1.BLK"},
        {"forest-old.blk", {"forestol.blk"}, "FORESTO1.BLK"},
        {"forest-old.blk",
         {"FORESTOL.BLK", "FORESTO1.BLK", "FORESTO2.BLK", "FORESTO3.BLK", "FORESTO4.BLK", "FORESTO5.BLK",
          "FORESTO6.BLK", "FORESTO7.BLK", "FORESTO8.BLK", "FORESTO9.BLK"},
         "FOREST10.BLK"},
        {"ab-c.blk", {"ABC.BLK"}, "ABC1.BLK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left-over files would count as taken names and change the next row's number.
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
        for (const char* p : c.present) write_bytes(p, {});
        char copy[FittingNameSize];
        // An ASSERT, since `copy` holds no usable name when the call fails.
        ASSERT_TRUE(fitting_copy_name(c.name, copy));
        EXPECT_STREQ(copy, c.copy);
    }
}

} // namespace

namespace {

// The settings of counted_fault, which takes no context of its own. A fail_at of 0 means count
// only, fail nothing.
int fail_at = 0, calls_made = 0, fault_error = EIO;
bool fail_from_then_on = false;
// Called for each file call; 0 lets it go ahead, anything else is the error it fails with.
// Counting comes before the comparison, so calls are numbered from 1: with fail_at 3, call 3 alone
// fails, or calls 3, 4, 5 and so on when fail_from_then_on is set.
int counted_fault(FileCall) {
    ++calls_made;
    bool fails = fail_at > 0 && (calls_made == fail_at || (fail_from_then_on && calls_made > fail_at));
    return fails ? fault_error : 0;
}

// The copy of a file of an untypable name with its board, each file call
// failed in turn (EIO and ENOSPC, once and from then on): the original and
// its board are never touched; the copy is either made whole and opened, or
// not there at all and the failure said with its reason; a board that
// could not be copied is said and leaves no board or a whole one.
TEST(CopyOffer, ACopyFailedAtAnyCallLeavesTheOriginalAndAWholeCopyOrNone) {
    TempFolder folder;
    std::vector<uint8_t> bytes(BlockFileSize);
    // A running pattern rather than one repeated value, so a copy shifted by a few bytes doesn't
    // compare equal.
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(k * 7);
    std::string board_text;
    for (int row = 0; row < BoardSide; ++row) board_text += "1.........\n";
    std::vector<uint8_t> board(board_text.begin(), board_text.end());
    // Clears out earlier copies as well; a FORESTOL.BLK left behind would push the next copy to
    // another name and the checks would look at the old one.
    auto fresh = [&] {
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        write_bytes("forest-old.blk", bytes);
        write_bytes("forest-old.BRD", board);
    };
    fresh();
    char copy[FittingNameSize], message[512];
    // A first run without failures proves the copy works and counts its file calls, which sets how
    // far the sweep below goes.
    fail_at = 0;
    calls_made = 0;
    set_file_fault(counted_fault);
    script_answer(0);
    ASSERT_EQ(offer_copy("forest-old.blk", false, copy, message, sizeof message), CopyOffer::Made);
    set_file_fault(nullptr);
    int clean_calls = calls_made;
    // Guards the sweep: with hardly any calls counted, the loop below would pass while testing
    // next to nothing.
    ASSERT_GT(clean_calls, 4);
    EXPECT_EQ(read_bytes("FORESTOL.BLK"), bytes);
    EXPECT_EQ(read_bytes("FORESTOL.BRD"), board);

    for (int error : {EIO, ENOSPC})
        for (bool from_then_on : {false, true})
            for (int at = 1; at <= clean_calls; ++at) {
                SCOPED_TRACE(std::string(std::strerror(error)) + (from_then_on ? ", from then on" : ", once") +
                             ": call " + std::to_string(at));
                // The files are written before the fault is installed, and the count restarts for
                // each run, so `at` refers to the calls of offer_copy alone.
                fresh();
                fail_at = at;
                calls_made = 0;
                fault_error = error;
                fail_from_then_on = from_then_on;
                script_answer(0);
                set_file_fault(counted_fault);
                CopyOffer outcome = offer_copy("forest-old.blk", false, copy, message, sizeof message);
                // Taken off before the checks, so that reading the results can't be made to fail.
                set_file_fault(nullptr);
                EXPECT_EQ(read_bytes("forest-old.blk"), bytes) << "the original as it was";
                EXPECT_EQ(read_bytes("forest-old.BRD"), board) << "its board as it was";
                // A fault doesn't have to spoil the copy: if it strikes the board, the block file
                // may still be reported as made. The board is then either absent or complete.
                if (outcome == CopyOffer::Made) {
                    EXPECT_STREQ(copy, "FORESTOL.BLK");
                    EXPECT_EQ(read_bytes("FORESTOL.BLK"), bytes) << "a copy said made is whole";
                    if (fs::exists("FORESTOL.BRD")) EXPECT_EQ(read_bytes("FORESTOL.BRD"), board);
                } else {
                    // The scripted answer was to copy, so a cancelled outcome would be wrong here.
                    // In the from-then-on runs later calls through the hook fail too, and still
                    // neither file may remain.
                    ASSERT_EQ(outcome, CopyOffer::Failed);
                    EXPECT_FALSE(fs::exists("FORESTOL.BLK")) << message;
                    EXPECT_FALSE(fs::exists("FORESTOL.BRD")) << message;
                    EXPECT_NE(std::string(message).find(std::strerror(error)), std::string::npos) << message;
                }
            }
    // These variables outlive the test, so the error and the mode go back to their starting
    // values.
    fault_error = EIO;
    fail_from_then_on = false;
}

} // namespace
