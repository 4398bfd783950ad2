// The start-up offer of a recovery copy through the editor's own code: the
// question where and how it is shown, Y taking the copy back as one step
// shown as after a LOAD, another key moving it to declined/. The copy is
// written by a child process that has ended, as an editor that was killed.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "blocks/board.h"
#include "blocks/history.h"
#include "devices/input.h"
#include "files/block_image.h"
#include "recovery/recovery.h"
#include "recovery/recovery_replaced.h"
#include "recovery/recovery_writer.h"
#include "screen/layout.h"
#include "ui/event_poll.h"
#include "ui/recovery_keeper.h"
#include "ui/undo_commands.h"

namespace fs = std::filesystem;

namespace {

class RecoveryOffer : public StartedEditor {
protected:
    TempFolder folder;
    fs::path state = folder.path() / "state";
    BlockBank work{};
    Palette work_palette = default_palette;
    Board work_board{};

    void SetUp() override {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        StartedEditor::SetUp();
        for (int i = 0; i < CellsPerBlock; i += 7) work.blocks[3].cells[i] = int16_t(i % 16);
        work_palette.entries[2] = {1, 2, 3};
        work_board.places[BoardSide * 2 + 7] = 4; // block 3 at (2, 7)
        work_board.places[BoardSide * 9 + 0] = 1; // block 0 at (9, 0)
        // An editor that wrote its copy and was then killed.
        pid_t child = ::fork();
        if (child == 0) {
            bool written = start_recovery() && write_recovery_copy(work, work_palette, work_board, "FOREST.BLK");
            ::_exit(written ? 0 : 1);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        ASSERT_EQ(status, 0) << "the other editor wrote no copy";
        ASSERT_TRUE(start_recovery());
    }
    void TearDown() override {
        end_keeping_recovery();
        ::unsetenv("XDG_STATE_HOME");
    }

    size_t files_in(const fs::path& where, const char* extension) {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(where)) n += entry.path().extension() == extension;
        return n;
    }
};

TEST_F(RecoveryOffer, TheQuestionAtRow19Column55InColour11) {
    // No key queued: the question waits, and the screen shows it.
    EXPECT_THROW(offer_recovery(), ScriptExhausted);
    EXPECT_EQ(text_at(RecoverPromptAt.row, RecoverPromptAt.column, 14), "Recover? (Y/N)");
    EXPECT_EQ(ink_at(19, 55), 11);
    EXPECT_EQ(text_at(19, 69, 2), "  ");
}

TEST_F(RecoveryOffer, YTakesTheCopyBackAsOneUnsavedStep) {
    script_keys("y");
    offer_recovery();
    EXPECT_EQ(std::memcmp(&block_bank, &work, sizeof work), 0);
    EXPECT_EQ(std::memcmp(&palette, &work_palette, sizeof palette), 0);
    EXPECT_EQ(std::memcmp(&board, &work_board, sizeof board), 0) << "the board comes back with the blocks";
    EXPECT_STREQ(editor.file_name, "FOREST.BLK");
    EXPECT_STREQ(editor.name_entry, "FOREST");
    EXPECT_EQ(text_at(FileNameAt.row, FileNameAt.column, 10), "FOREST.BLK");
    EXPECT_EQ(text_at(19, 55, 16), std::string(16, ' ')) << "the question and its answer are gone";
    script_pointer(600, 460, false);
    handle_event();
    EXPECT_STREQ(script_title(), "*Tamsel - FOREST.BLK");
    fs::path copies = state / "tamsel" / "recovery";
    EXPECT_EQ(files_in(copies, ".BLK"), 1u) << "the taken copy goes, this editor's own is written";
    EXPECT_EQ(files_in(copies / "declined", ".BLK"), 0u);
    for (const auto& entry : fs::directory_iterator(copies))
        if (entry.path().extension() == ".info") {
            std::vector<uint8_t> sidecar = read_bytes(entry.path().string());
            std::string text(sidecar.begin(), sidecar.end());
            EXPECT_NE(text.find("\nboard=.........1" + std::string(62, '.') + "4" + std::string(27, '.') + "\n"),
                      std::string::npos)
                << "this editor's own copy keeps the board: " << text;
        }

    undo_last_step();
    EXPECT_FALSE(board_has_blocks(board)) << "undo empties the board again";
    BlockBank empty{};
    EXPECT_EQ(std::memcmp(&block_bank, &empty, sizeof empty), 0);
    EXPECT_EQ(std::memcmp(&palette, &default_palette, sizeof palette), 0);
    EXPECT_FALSE(can_undo());
    script_pointer(600, 460, false);
    handle_event();
    EXPECT_STREQ(script_title(), "Tamsel");
}

TEST_F(RecoveryOffer, AnyOtherKeyMovesTheCopyToDeclined) {
    for (const char* key : {"n", "q", "\r"}) {
        SCOPED_TRACE(key);
        if (std::strcmp(key, "n") != 0) SetUp();
        script_keys(key);
        offer_recovery();
        BlockBank empty{};
        EXPECT_EQ(std::memcmp(&block_bank, &empty, sizeof empty), 0);
        EXPECT_FALSE(can_undo());
        EXPECT_EQ(files_in(state / "tamsel" / "recovery", ".BLK"), 0u);
        end_keeping_recovery();
    }
    EXPECT_EQ(files_in(state / "tamsel" / "recovery" / "declined", ".BLK"), 3u);
}

// SAVE FILE over another file keeps the version it replaces in replaced/,
// with the screen and the save as they always were; a save that changes
// nothing keeps nothing.
TEST_F(RecoveryOffer, ASaveOverAnotherFileKeepsTheReplacedVersion) {
    script_keys("n");
    offer_recovery();
    std::vector<uint8_t> theirs(BlockFileSize, 0x03);
    write_bytes("FOREST.BLK", theirs);
    block_bank.blocks[0].cells[0] = 9;
    fs::path replaced = state / "tamsel" / "replaced";
    for (int save = 0; save < 2; ++save) {
        script_keys("forest\r");
        script_pointer(470, 165, true);
        EXPECT_EQ(handle_event(), 1);
        EXPECT_EQ(text_at(FileNameAt.row, FileNameAt.column, 10), "FOREST.BLK");
        EXPECT_EQ(text_at(19, 45, 30), std::string(30, ' ')) << "the prompt line cleared, as after any save";
        EXPECT_NE(read_bytes("FOREST.BLK"), theirs);
        EXPECT_EQ(read_bytes("FOREST.BLK").size(), BlockFileSize);
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(replaced)) kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 2u) << "the second save replaced the same contents: nothing more to keep";
    EXPECT_EQ(kept[0].substr(15), "-FOREST.BLK") << kept[0];
    EXPECT_EQ(kept[1], kept[0] + ".info");
    EXPECT_EQ(read_bytes((replaced / kept[0]).string()), theirs);
    std::vector<uint8_t> note = read_bytes((replaced / kept[1]).string());
    EXPECT_NE(std::string(note.begin(), note.end()).find("\npath=" + (folder.path() / "FOREST.BLK").string() + "\n"),
              std::string::npos);
    ReplacedFile files[4];
    ASSERT_EQ(list_replaced_files(replaced.c_str(), files, 4), 1);
    EXPECT_EQ(fs::path(files[0].original), folder.path() / "FOREST.BLK");
    EXPECT_EQ(take_replaced_notice(), nullptr);
}

TEST_F(RecoveryOffer, TheNewestTwentyReplacedVersionsAreKept) {
    script_keys("n");
    offer_recovery();
    for (int n = 0; n < ReplacedFilesKept + 3; ++n) {
        write_bytes("OLD.BLK", std::vector<uint8_t>(100 + size_t(n), uint8_t(n)));
        static uint8_t image[BlockFileSize];
        ASSERT_TRUE(keep_replaced_file("OLD.BLK", image, sizeof image));
    }
    ReplacedFile files[32];
    int count = list_replaced_files((state / "tamsel" / "replaced").c_str(), files, 32);
    ASSERT_EQ(count, ReplacedFilesKept);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(fs::file_size(files[i].path), 100u + size_t(ReplacedFilesKept + 2 - i)) << "newest first";
}

TEST_F(RecoveryOffer, QuitWithUnsavedWorkLeavesTheCopyInDeclined) {
    script_keys("y");
    offer_recovery();
    end_keeping_recovery();
    fs::path copies = state / "tamsel" / "recovery";
    EXPECT_EQ(files_in(copies, ".BLK"), 0u);
    EXPECT_EQ(files_in(copies, ".lock"), 0u);
    ASSERT_EQ(files_in(copies / "declined", ".BLK"), 1u);
    for (const auto& entry : fs::directory_iterator(copies / "declined"))
        if (entry.path().extension() == ".BLK") {
            std::vector<uint8_t> image = read_bytes(entry.path().string());
            BlockBank kept;
            Palette kept_colours;
            decode_block_image(image.data(), image.size(), kept, kept_colours);
            EXPECT_EQ(std::memcmp(&kept, &work, sizeof work), 0);
        }
}

// A dropped block file moves the editor to its folder: the copy of the work
// made from then on is one for that folder (where an editor started after a
// crash offers it, and where SAVE writes), not the folder the editor started
// in; moving back to the start (a cancelled copy) names the start again.
TEST_F(RecoveryOffer, AfterADropTheCopyIsMadeForTheDroppedFilesFolder) {
    script_keys("n");
    offer_recovery(); // the other editor's copy declined; this one's writer runs
    fs::path other = folder.path() / "other";
    fs::create_directories(other);
    std::vector<uint8_t> image(BlockFileSize);
    encode_block_image(work, work_palette, image.data());
    write_bytes((other / "DROP.BLK").string(), image);
    std::string dropped = (other / "DROP.BLK").string();
    const char* paths[] = {dropped.c_str()};
    script_drop(paths, 1);
    script_pointer(600, 460, false);
    handle_event();
    ASSERT_EQ(fs::current_path(), fs::canonical(other)) << "the editor works in the dropped file's folder";
    // A cell painted in colour 12: the work is unsaved, and its copy is written.
    script_pointer(40 * 12 + 20, 390, true);
    handle_event();
    script_pointer(40 * 12 + 20, 390, false);
    handle_event();
    script_pointer(5, 5, true);
    handle_event();
    script_pointer(5, 5, false);
    handle_event();
    flush_recovery_writes();
    fs::path copies = state / "tamsel" / "recovery";
    std::string sidecar;
    for (const auto& entry : fs::directory_iterator(copies))
        if (entry.path().extension() == ".info") {
            std::vector<uint8_t> bytes = read_bytes(entry.path().string());
            sidecar.assign(bytes.begin(), bytes.end());
        }
    EXPECT_NE(sidecar.find("folder=" + fs::canonical(other).string() + "\n"), std::string::npos) << sidecar;
}

} // namespace
