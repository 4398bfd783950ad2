// The start-up offer of a recovery copy through the editor's own code: the
// question where and how it is shown, Y taking the copy back as one step
// shown as after a LOAD, another key moving it to declined/. The copy is
// written by a child process that has ended, as an editor that was killed.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "blocks/history.h"
#include "devices/input.h"
#include "files/recovery.h"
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

    void SetUp() override {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        StartedEditor::SetUp();
        for (int i = 0; i < CellsPerBlock; i += 7) work.blocks[3].cells[i] = int16_t(i % 16);
        work_palette.entries[2] = {1, 2, 3};
        // An editor that wrote its copy and was then killed.
        pid_t child = ::fork();
        if (child == 0) {
            bool written = start_recovery() && write_recovery_copy(work, work_palette, "FOREST.BLK");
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

    undo_last_step();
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

} // namespace
