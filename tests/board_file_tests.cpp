// The board's file NAME.BRD beside the block file through the poll: SAVE
// writes it (the block file byte for byte as without a board), LOAD reads it
// inside its step (missing: empty; not a board or unreadable: empty, said,
// the file as it is), NEW FILE empties the board, and a board that cannot
// be saved leaves the work unsaved.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "blocks/history.h"
#include "devices/input.h"
#include "files/block_file.h"
#include "files/file_save.h"
#include "screen/file_field.h"
#include "ui/event_poll.h"
#include "ui/file_commands.h"
#include "ui/tool_state.h"
#include "ui/undo_commands.h"

namespace {

constexpr int MenuX = 470;
constexpr int NewY = 135, SaveY = 165, LoadY = 200;
constexpr int RestX = 500, RestY = 460;

int16_t poll_at(int x, int y, bool left = false) {
    script_pointer(int16_t(x), int16_t(y), left);
    return handle_event();
}

void press(int y, const char* keys) {
    script_keys(keys);
    poll_at(MenuX, y, true);
    poll_at(RestX, RestY);
    EXPECT_EQ(script_keys_left(), 0u) << "every queued key is used";
}

void press_b() {
    script_command_key('b', 0, true);
    script_command_key('b', 0, false);
    poll_at(RestX, RestY);
}

void pick_block(int b) {
    poll_at(320, 31 + 31 * b + 10, true);
    poll_at(RestX, RestY);
}

// Block `b` put on place (i, j) with a press and release there (the board
// standing).
void place(int b, int i, int j) {
    pick_block(b);
    poll_at(30 * i + 15, 30 * j + 15, true);
    poll_at(30 * i + 15, 30 * j + 15, false);
    poll_at(RestX, RestY);
}

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A board's text written out here: all dots but the given places.
std::string board_text(std::initializer_list<std::pair<std::pair<int, int>, char>> places) {
    std::string lines[BoardSide];
    for (std::string& line : lines) line = std::string(BoardSide, '.');
    for (auto [at, c] : places) lines[at.second][at.first] = c;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

const std::string Placed = board_text({{{0, 0}, '3'}, {{9, 0}, '1'}, {{4, 7}, '8'}, {{9, 9}, '3'}});

class BoardFile : public StartedEditor {
protected:
    TempFolder folder;

    void SetUp() override {
        StartedEditor::SetUp();
        // Some work in block 1: colour 5 at (2, 3).
        poll_at(5 * 40 + 20, 400, true);
        pick_block(1);
        poll_at(25, 35, true);
        poll_at(RestX, RestY);
    }

    // The board of Placed put on the screen's board with the poll.
    void place_fixture() {
        press_b();
        place(2, 0, 0);
        place(0, 9, 0);
        place(7, 4, 7);
        place(2, 9, 9);
    }

    static Board board_of(const std::string& text) {
        Board read{};
        EXPECT_EQ(parse_board_text(text.data(), text.size(), read).problem, BoardTextProblem::None);
        return read;
    }
    static bool board_is(const std::string& text) {
        Board expected = board_of(text);
        return std::memcmp(&expected, &board, sizeof board) == 0;
    }
};

TEST_F(BoardFile, SaveWritesTheBoardBesideAndTheBlockFileAsWithoutOne) {
    press(SaveY, "plain\r");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"PLAIN.BLK"}) << "an empty board and no file: none written";

    place_fixture();
    EXPECT_TRUE(work_unsaved()) << "a placement is work";
    press(SaveY, "art\r");
    EXPECT_EQ(read_bytes("ART.BLK"), read_bytes("PLAIN.BLK")) << "the block file knows nothing of the board";
    EXPECT_EQ(read_bytes("ART.BLK").size(), BlockFileSize);
    EXPECT_EQ(read_bytes("ART.BRD"), bytes_of(Placed));
    EXPECT_FALSE(work_unsaved());
    EXPECT_TRUE(area_is(351, 290, 591, 310, 0)) << "prompt line cleared";

    // Emptied, the board is saved as all dots over the file that stands.
    for (auto [i, j] : {std::pair{0, 0}, {9, 0}, {4, 7}, {9, 9}}) {
        script_pointer(int16_t(30 * i + 15), int16_t(30 * j + 15), true, false, ModifierShift);
        handle_event();
        script_pointer(int16_t(30 * i + 15), int16_t(30 * j + 15), false, false, ModifierShift);
        handle_event();
        poll_at(RestX, RestY);
    }
    EXPECT_FALSE(board_has_blocks(board));
    press(SaveY, "art\r");
    EXPECT_EQ(read_bytes("ART.BRD"), bytes_of(board_text({})));
    EXPECT_EQ(read_bytes("ART.BLK"), read_bytes("PLAIN.BLK"));
}

TEST_F(BoardFile, LoadReadsTheBoardInsideItsStep) {
    place_fixture();
    press(SaveY, "art\r");
    press(NewY, "");
    EXPECT_FALSE(board_has_blocks(board)) << "NEW FILE empties the board";
    place(4, 5, 5); // a board of other work, to be replaced by the LOAD

    press(LoadY, "art\r");
    EXPECT_TRUE(board_is(Placed));
    EXPECT_FALSE(work_unsaved());
    EXPECT_EQ(pixel(15, 15), pixel(311 + 15, 31 + 62 + 15)) << "the board shown: place (0, 0) as block 2";
    EXPECT_TRUE(area_is(351, 290, 591, 310, 0)) << "nothing to say";

    undo_last_step();
    EXPECT_TRUE(board_is(board_text({{{5, 5}, '5'}}))) << "undo of the LOAD brings the board back";
    redo_last_step();
    EXPECT_TRUE(board_is(Placed));

    // The file named on the command line, its board found ignoring case.
    std::filesystem::rename("ART.BRD", "art.brd");
    reset_program();
    init_screen();
    load_named_file("ART.BLK");
    EXPECT_TRUE(board_is(Placed));
    EXPECT_STREQ(file_field_name(), "ART.BLK");
}

TEST_F(BoardFile, ABlockFileWithoutABoardLoadsAnEmptyOne) {
    press(SaveY, "plain\r");
    press_b();
    place(3, 1, 1);
    press(LoadY, "plain\r");
    EXPECT_FALSE(board_has_blocks(board));
    EXPECT_EQ(pixel(45, 45), 0) << "place (1, 1) drawn empty";
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"PLAIN.BLK"}) << "no board file made by a LOAD";
}

TEST_F(BoardFile, ABoardThatIsNotOneIsLeftAloneAndSaid) {
    press(SaveY, "art\r");
    std::vector<uint8_t> blocks = read_bytes("ART.BLK");
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    std::string long_text = Placed + std::string(200, '.');
    const Case cases[] = {
        {"a line short", Placed.substr(0, 99), "ART.BRD - Not a board"},
        {"another character", "x" + Placed.substr(1), "ART.BRD - Not a board"},
        {"block 9", "9" + Placed.substr(1), "ART.BRD - Not a board"},
        {"an eleventh line", Placed + "..........\n", "ART.BRD - Not a board"},
        {"far too long", long_text, "ART.BRD - Not a board"},
        {"empty", "", "ART.BRD - Not a board"},
    };
    for (const Case& c : cases) {
        if (board_tools.shown) press_b();
        write_bytes("ART.BRD", bytes_of(c.text));
        pick_block(0);
        poll_at(15, 15, true); // a cell painted: the blocks are to be replaced
        poll_at(RestX, RestY);
        press_b();
        place(1, 2, 2);
        press(LoadY, "art\r");
        EXPECT_FALSE(board_has_blocks(board)) << c.what;
        EXPECT_EQ(read_bytes("ART.BLK"), blocks) << c.what;
        EXPECT_EQ(block_cell(0, 1, 1), 0) << c.what << ": the blocks are loaded";
        EXPECT_EQ(read_bytes("ART.BRD"), bytes_of(c.text)) << c.what << ": the file as it was";
        EXPECT_EQ(text_at(19, 45, 21), c.message) << c.what;
        EXPECT_STREQ(file_field_name(), "ART.BLK") << c.what;
        EXPECT_FALSE(work_unsaved()) << c.what;
        undo_last_step();
        EXPECT_TRUE(board_is(board_text({{{2, 2}, '2'}}))) << c.what << ": undo brings the board back";
        redo_last_step();
    }
    // A folder in its place cannot be read: the same, in the words of a
    // file that is not available.
    std::filesystem::remove("ART.BRD");
    std::filesystem::create_directory("ART.BRD");
    press(LoadY, "art\r");
    EXPECT_FALSE(board_has_blocks(board));
    EXPECT_EQ(text_at(19, 45, 23), "ART.BRD - Not Avaliable");
}

// The board a LOAD refused is not saved over by the empty board it left;
// a block placed then is the owner's word, and the board replaces it.
TEST_F(BoardFile, ASaveLeavesABoardThatIsNotOneUntilABlockIsPlaced) {
    press(SaveY, "art\r");
    const std::string hand_made = "my notes\n";
    write_bytes("ART.BRD", bytes_of(hand_made));
    press(LoadY, "art\r");
    EXPECT_EQ(text_at(19, 45, 21), "ART.BRD - Not a board");
    pick_block(0);
    poll_at(15, 15, true); // work to save
    poll_at(RestX, RestY);
    press(SaveY, "art\r");
    EXPECT_EQ(read_bytes("ART.BRD"), bytes_of(hand_made));
    EXPECT_FALSE(work_unsaved());
    EXPECT_TRUE(area_is(351, 290, 591, 310, 0)) << "saved, nothing to say";
    press_b();
    place(3, 2, 1);
    press(SaveY, "art\r");
    EXPECT_EQ(read_bytes("ART.BRD"), bytes_of(board_text({{{2, 1}, '4'}})));
}

TEST_F(BoardFile, ABoardReadWithCrLfOrWithoutItsLastLf) {
    press(SaveY, "art\r");
    std::string crlf;
    for (char c : Placed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {crlf, Placed.substr(0, Placed.size() - 1)}) {
        write_bytes("ART.BRD", bytes_of(text));
        press(NewY, "");
        press(LoadY, "art\r");
        EXPECT_TRUE(board_is(Placed)) << text;
        EXPECT_TRUE(area_is(351, 290, 591, 310, 0));
    }
}

TEST_F(BoardFile, ABlockFileThatCannotBeReadLeavesTheBoard) {
    place_fixture();
    write_bytes("GONE.BRD", bytes_of(board_text({})));
    press(LoadY, "gone\r");
    EXPECT_EQ(text_at(19, 45, 24), "GONE.BLK - Not Avaliable");
    EXPECT_TRUE(board_is(Placed));
    EXPECT_TRUE(work_unsaved());
}

TEST_F(BoardFile, NewFileEmptiesTheBoardInItsStep) {
    place_fixture();
    press(NewY, "");
    EXPECT_FALSE(board_has_blocks(board));
    for (int i = 0; i < BoardSide; ++i) ASSERT_EQ(pixel(30 * i + 15, 15), 0) << "place (" << i << ", 0) drawn empty";
    undo_last_step();
    EXPECT_TRUE(board_is(Placed));
}

// A board that cannot be saved after its block file was: said as such, the
// work unsaved (its recovery copy stays), the earlier board file as it was.
ssize_t fail_board_writes(int fd, const void* data, size_t length) {
    if (length == BoardTextLength) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, length);
}

TEST_F(BoardFile, ABoardThatCannotBeSavedLeavesTheWorkUnsaved) {
    press(SaveY, "art\r");
    write_bytes("ART.BRD", bytes_of(board_text({{{1, 1}, '1'}})));
    place_fixture();
    set_file_writer(fail_board_writes);
    press(SaveY, "art\r");
    set_file_writer(nullptr);
    EXPECT_EQ(text_at(19, 45, 23), "ART.BRD - Not Avaliable");
    EXPECT_EQ(read_bytes("ART.BRD"), bytes_of(board_text({{{1, 1}, '1'}}))) << "the earlier board";
    EXPECT_EQ(read_bytes("ART.BLK").size(), BlockFileSize);
    EXPECT_STREQ(file_field_name(), "ART.BLK") << "the block file was saved under the name";
    EXPECT_TRUE(work_unsaved());
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"ART.BLK", "ART.BRD"})) << "no temporary file left";

    std::filesystem::remove("ART.BRD");
    std::filesystem::create_directory("ART.BRD");
    press(SaveY, "art\r");
    EXPECT_EQ(text_at(19, 45, 23), "ART.BRD - Not Avaliable");
    EXPECT_TRUE(work_unsaved());
    std::filesystem::remove("ART.BRD");
    press(SaveY, "art\r");
    EXPECT_FALSE(work_unsaved());
    EXPECT_EQ(read_bytes("ART.BRD"), bytes_of(Placed));
}

} // namespace
