// The recovery copy: written, found only once its editor has ended, read
// back exactly, declined into declined/ (the newest 20 kept), removed; two
// editors side by side; a state folder that cannot be used. The other
// editors are child processes, so that a copy's lock is a real process's
// and an ended editor is one that has really gone (exited or killed).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "blocks/board.h"
#include "blocks/store.h"
#include "files/block_image.h"
#include "recovery/recovery.h"
#include "recovery_fixture.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

Board board_read; // the board a read of a copy gives

// Another editor: a child process that runs `body` (its exit status is what
// body returns) and, when `stay` is set, then waits until it is killed.
struct OtherEditor {
    pid_t pid = -1;
    int ready = -1; // the child writes a byte here once body has run
};

OtherEditor start_other_editor(const std::function<int()>& body, bool stay) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_ends[0]);
        int status = body();
        char byte = char(status);
        if (::write(pipe_ends[1], &byte, 1) != 1) _exit(100);
        if (stay)
            for (;;) ::pause();
        _exit(status);
    }
    ::close(pipe_ends[1]);
    OtherEditor other{pid, pipe_ends[0]};
    return other;
}

// Waits for the child's body; returns its result.
int wait_ready(OtherEditor& other) {
    char byte = 100;
    if (::read(other.ready, &byte, 1) != 1) return 101;
    return byte;
}

// The child's end: killed when it stays, else its exit waited for.
void finish(OtherEditor& other, bool kill) {
    if (kill) ::kill(other.pid, SIGKILL);
    int status;
    ::waitpid(other.pid, &status, 0);
    ::close(other.ready);
}

// An editor that writes copy `n` named `name` and then has ended (without
// removing its copy, as after a crash).
void leave_copy_behind(int n, const char* name) {
    OtherEditor other = start_other_editor(
        [&] {
            BlockBank bank;
            Palette colours;
            numbered_store(n, bank, colours);
            if (!start_recovery()) return 1;
            return write_recovery_copy(bank, colours, Board{}, name) ? 0 : 2;
        },
        false);
    EXPECT_EQ(wait_ready(other), 0) << "copy " << n;
    finish(other, false);
}

class Recovery : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_STATE_HOME");
        had_state_home_ = old != nullptr;
        if (old) old_state_home_ = old;
        state_ = folder_.path() / "state";
        work_ = folder_.path() / "work";
        fs::create_directories(work_);
        fs::current_path(work_);
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
        recovery_ = state_ / "tamsel" / "recovery";
    }
    void TearDown() override {
        end_recovery();
        if (had_state_home_)
            ::setenv("XDG_STATE_HOME", old_state_home_.c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    TempFolder folder_;
    fs::path state_, work_, recovery_;
    bool had_state_home_ = false;
    std::string old_state_home_;
};

} // namespace

TEST_F(Recovery, ACopyLeftBehindIsFoundAndReadBackExactly) {
    leave_copy_behind(5, "FOREST.BLK");
    ASSERT_TRUE(start_recovery());
    EXPECT_EQ(fs::path(recovery_folder()), recovery_);
    RecoveryCopy copy;
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_EQ(std::string(copy.folder), fs::current_path().string());
    EXPECT_STREQ(copy.name, "FOREST.BLK");
    EXPECT_GT(copy.process, 0);
    EXPECT_EQ(fs::file_size(recovery_ / (std::string(copy.id) + ".BLK")), BlockFileSize);

    BlockBank bank, expected_bank;
    Palette colours, expected_colours;
    numbered_store(5, expected_bank, expected_colours);
    ASSERT_TRUE(read_recovery_copy(bank, colours, board_read));
    EXPECT_TRUE(same_store(bank, colours, expected_bank, expected_colours));

    ASSERT_TRUE(discard_recovery_copy());
    for (const auto& name : names_in(recovery_)) EXPECT_EQ(name.find(copy.id), std::string::npos) << name;
    EXPECT_FALSE(find_recovery_copy(copy));
}

TEST_F(Recovery, ARunningEditorsCopyIsNotOfferedUntilItsEditorIsKilled) {
    OtherEditor other = start_other_editor(
        [] {
            BlockBank bank;
            Palette colours;
            numbered_store(1, bank, colours);
            return start_recovery() && write_recovery_copy(bank, colours, Board{}, "") ? 0 : 1;
        },
        true);
    ASSERT_EQ(wait_ready(other), 0);
    ASSERT_TRUE(start_recovery());
    RecoveryCopy copy;
    EXPECT_FALSE(find_recovery_copy(copy)) << "offered while its editor runs";
    finish(other, true);
    ASSERT_TRUE(find_recovery_copy(copy)) << "not offered after SIGKILL";
    EXPECT_EQ(copy.process, long(other.pid));
    EXPECT_STREQ(copy.name, "");
}

TEST_F(Recovery, TwoEditorsInOneFolderKeepTwoCopies) {
    OtherEditor first = start_other_editor(
        [] {
            BlockBank bank;
            Palette colours;
            numbered_store(1, bank, colours);
            return start_recovery() && write_recovery_copy(bank, colours, Board{}, "ONE.BLK") ? 0 : 1;
        },
        true);
    ASSERT_EQ(wait_ready(first), 0);
    OtherEditor second = start_other_editor(
        [] {
            BlockBank bank;
            Palette colours;
            numbered_store(2, bank, colours);
            return start_recovery() && write_recovery_copy(bank, colours, Board{}, "TWO.BLK") ? 0 : 1;
        },
        true);
    ASSERT_EQ(wait_ready(second), 0);
    ASSERT_TRUE(start_recovery());
    RecoveryCopy copy;
    EXPECT_FALSE(find_recovery_copy(copy));
    EXPECT_EQ(names_in(recovery_).size(), 3u * 2 + 1) << "two copies, their sidecars and three locks";

    // The older one ends: only it is offered, though the other is newer.
    finish(first, true);
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_STREQ(copy.name, "ONE.BLK");
    ASSERT_TRUE(decline_recovery_copy());
    EXPECT_FALSE(find_recovery_copy(copy));
    finish(second, true);
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_STREQ(copy.name, "TWO.BLK");
}

TEST_F(Recovery, TheNewestCopyForThisFolderIsOfferedFirst) {
    leave_copy_behind(1, "OLD.BLK");
    leave_copy_behind(2, "NEW.BLK");
    fs::create_directories(folder_.path() / "elsewhere");
    fs::current_path(folder_.path() / "elsewhere");
    leave_copy_behind(3, "OTHER.BLK"); // the newest, but made in another folder
    fs::current_path(work_);

    ASSERT_TRUE(start_recovery());
    RecoveryCopy copy;
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_STREQ(copy.name, "NEW.BLK");
    // Found and held here: another editor starting now does not offer it too.
    OtherEditor other = start_other_editor(
        [] {
            RecoveryCopy seen;
            if (!start_recovery()) return 1;
            if (!find_recovery_copy(seen)) return 2;
            return std::strcmp(seen.name, "OLD.BLK") == 0 ? 0 : 3;
        },
        false);
    EXPECT_EQ(wait_ready(other), 0) << "the other editor saw the held copy, or not the older one";
    finish(other, false);

    ASSERT_TRUE(decline_recovery_copy());
    ASSERT_TRUE(find_recovery_copy(copy)) << "the older one waits for the next start";
    EXPECT_STREQ(copy.name, "OLD.BLK");
}

TEST_F(Recovery, ADeclinedCopyIsKeptAmongTheNewestTwenty) {
    for (int n = 0; n < DeclinedCopiesKept + 5; ++n) leave_copy_behind(n, "");
    ASSERT_TRUE(start_recovery());
    std::vector<std::string> declined_ids;
    RecoveryCopy copy;
    while (find_recovery_copy(copy)) {
        declined_ids.push_back(copy.id);
        ASSERT_TRUE(decline_recovery_copy());
        ASSERT_LT(declined_ids.size(), 30u);
    }
    ASSERT_EQ(declined_ids.size(), size_t(DeclinedCopiesKept + 5));
    // Offered newest first, so the first 20 declined are the newest.
    std::vector<std::string> expected;
    for (int i = 0; i < DeclinedCopiesKept; ++i) {
        expected.push_back(declined_ids[size_t(i)] + ".BLK");
        expected.push_back(declined_ids[size_t(i)] + ".info");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(recovery_ / "declined"), expected);
    for (const auto& name : names_in(recovery_))
        EXPECT_NE(name.substr(name.size() - 4), ".BLK") << name << " left in the recovery folder";

    // A declined copy is a block file as any other.
    BlockBank bank, expected_bank;
    Palette colours, expected_colours;
    numbered_store(DeclinedCopiesKept + 4, expected_bank, expected_colours);
    std::vector<uint8_t> image = read_bytes((recovery_ / "declined" / (declined_ids[0] + ".BLK")).string());
    ASSERT_EQ(image.size(), BlockFileSize);
    decode_block_image(image.data(), image.size(), bank, colours);
    EXPECT_TRUE(same_store(bank, colours, expected_bank, expected_colours));
}

// A board with block `n % 8` on the places of the diagonal from (n % 10, 0).
Board numbered_board(int n) {
    Board made{};
    for (int k = 0; k < BoardSide; ++k) made.places[BoardSide * ((n + k) % BoardSide) + k] = uint8_t(1 + n % 8);
    return made;
}

// The board goes with the block file it was written with: an editor killed
// after the sidecar of its second copy but before that copy's block file
// leaves the first block file, which comes back with the first board.
TEST_F(Recovery, TheBoardComesBackWithItsOwnBlockFile) {
    for (bool killed_before_the_blocks : {false, true}) {
        SCOPED_TRACE(killed_before_the_blocks ? "the first block file left" : "the second copy whole");
        OtherEditor other = start_other_editor(
            [&] {
                BlockBank bank;
                Palette colours;
                numbered_store(3, bank, colours);
                if (!start_recovery() || !write_recovery_copy(bank, colours, numbered_board(3), "")) return 1;
                std::vector<uint8_t> first(BlockFileSize);
                encode_block_image(bank, colours, first.data());
                numbered_store(4, bank, colours);
                if (!write_recovery_copy(bank, colours, numbered_board(4), "")) return 2;
                if (killed_before_the_blocks)
                    for (const auto& name : names_in(recovery_folder()))
                        if (name.size() > 4 && name.substr(name.size() - 4) == ".BLK")
                            write_bytes((fs::path(recovery_folder()) / name).string(), first);
                return 0;
            },
            false);
        ASSERT_EQ(wait_ready(other), 0);
        finish(other, false);
        ASSERT_TRUE(start_recovery());
        RecoveryCopy copy;
        ASSERT_TRUE(find_recovery_copy(copy));
        BlockBank bank, expected_bank;
        Palette colours, expected_colours;
        Board read{};
        ASSERT_TRUE(read_recovery_copy(bank, colours, read));
        int n = killed_before_the_blocks ? 3 : 4;
        numbered_store(n, expected_bank, expected_colours);
        EXPECT_TRUE(same_store(bank, colours, expected_bank, expected_colours));
        Board expected = numbered_board(n);
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
        ASSERT_TRUE(discard_recovery_copy());
        end_recovery();
    }
}

TEST_F(Recovery, TheOwnCopyIsRewrittenRemovedAndEndsWithTheEditor) {
    ASSERT_TRUE(start_recovery());
    BlockBank bank;
    Palette colours;
    numbered_store(7, bank, colours);
    ASSERT_TRUE(write_recovery_copy(bank, colours, Board{}, "A.BLK"));
    numbered_store(8, bank, colours);
    ASSERT_TRUE(write_recovery_copy(bank, colours, Board{}, "B.BLK"));
    std::vector<std::string> names = names_in(recovery_);
    ASSERT_EQ(names.size(), 3u); // ID.BLK, ID.info, ID.lock
    std::string id = names[0].substr(0, names[0].size() - 4);
    std::vector<uint8_t> image = read_bytes((recovery_ / (id + ".BLK")).string());
    BlockBank read_bank;
    Palette read_colours;
    decode_block_image(image.data(), image.size(), read_bank, read_colours);
    EXPECT_TRUE(same_store(read_bank, read_colours, bank, colours));
    std::vector<uint8_t> sidecar = read_bytes((recovery_ / (id + ".info")).string());
    std::string text(sidecar.begin(), sidecar.end());
    EXPECT_NE(text.find("\nname=B.BLK\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nfolder=" + fs::current_path().string() + "\n"), std::string::npos) << text;

    // Removed while running: the lock stays, so nothing is offered anywhere.
    ASSERT_TRUE(remove_recovery_copy());
    EXPECT_EQ(names_in(recovery_), std::vector<std::string>{id + ".lock"});
    ASSERT_TRUE(write_recovery_copy(bank, colours, Board{}, "B.BLK"));
    end_recovery();
    EXPECT_TRUE(names_in(recovery_).empty());
    EXPECT_FALSE(recovery_running());
    EXPECT_FALSE(write_recovery_copy(bank, colours, Board{}, "B.BLK"));
}

TEST_F(Recovery, AFolderNameWithALineBreakComesBackWhole) {
    fs::path odd = folder_.path() / "two\nlines 100%";
    fs::create_directories(odd);
    fs::current_path(odd);
    leave_copy_behind(3, "ODD.BLK");
    ASSERT_TRUE(start_recovery());
    RecoveryCopy copy;
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_EQ(std::string(copy.folder), fs::current_path().string());
}

namespace {

// The ID of the copy whose sidecar names `name`.
std::string id_named(const fs::path& recovery, const std::string& name) {
    for (const auto& file : names_in(recovery)) {
        if (file.size() < 5 || file.substr(file.size() - 5) != ".info") continue;
        std::vector<uint8_t> sidecar = read_bytes((recovery / file).string());
        if (std::string(sidecar.begin(), sidecar.end()).find("\nname=" + name + "\n") != std::string::npos)
            return file.substr(0, file.size() - 5);
    }
    return "";
}

} // namespace

TEST_F(Recovery, ADamagedCopyIsMovedToDeclinedUnreadWithOneNotice) {
    // A file of the user's, that a link in place of a copy points at.
    write_bytes((work_ / "MINE.BLK").string(), std::vector<uint8_t>(BlockFileSize, 0x07));
    const std::vector<uint8_t> mine = read_bytes((work_ / "MINE.BLK").string());
    struct Case {
        const char* name;
        std::function<void(const fs::path& blk, const fs::path& info)> spoil;
    };
    const std::vector<Case> cases = {
        {"SHORT.BLK", [](const fs::path& blk, const fs::path&) { fs::resize_file(blk, BlockFileSize - 1); }},
        {"LONG.BLK", [](const fs::path& blk, const fs::path&) { fs::resize_file(blk, BlockFileSize + 1); }},
        {"GARBAGE.BLK",
         [](const fs::path& blk, const fs::path&) {
             std::vector<uint8_t> garbage(BlockFileSize);
             for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 31 + 7);
             write_bytes(blk.string(), garbage);
         }},
        {"ONEBIT.BLK",
         [](const fs::path& blk, const fs::path&) {
             std::vector<uint8_t> image = read_bytes(blk.string());
             image[9000] ^= 1;
             write_bytes(blk.string(), image);
         }},
        {"NOINFO.BLK", [](const fs::path&, const fs::path& info) { fs::remove(info); }},
        {"BADINFO.BLK",
         [](const fs::path&, const fs::path& info) {
             std::vector<uint8_t> text = read_bytes(info.string());
             text.resize(text.size() / 2); // cut short: its last line has no line break
             write_bytes(info.string(), text);
         }},
        {"OLDINFO.BLK",
         [](const fs::path&, const fs::path& info) {
             // As an older Tamsel wrote it: no checksum.
             std::vector<uint8_t> bytes = read_bytes(info.string());
             std::string text(bytes.begin(), bytes.end());
             text = text.substr(0, text.find("checksum="));
             write_bytes(info.string(), std::vector<uint8_t>(text.begin(), text.end()));
         }},
        {"FOLDER.BLK",
         [](const fs::path& blk, const fs::path&) {
             fs::remove(blk);
             fs::create_directory(blk);
         }},
        {"FIFO.BLK",
         [](const fs::path& blk, const fs::path&) {
             fs::remove(blk);
             ASSERT_EQ(::mkfifo(blk.c_str(), 0600), 0);
         }},
        {"LINK.BLK",
         [this](const fs::path& blk, const fs::path&) {
             fs::remove(blk);
             fs::create_symlink(work_ / "MINE.BLK", blk);
         }},
        {"LINKINFO.BLK",
         [this](const fs::path&, const fs::path& info) {
             fs::copy_file(info, work_ / "info-of-mine");
             fs::remove(info);
             fs::create_symlink(work_ / "info-of-mine", info);
         }},
    };
    std::vector<std::string> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        leave_copy_behind(int(i), cases[i].name);
        ids.push_back(id_named(recovery_, cases[i].name));
        ASSERT_FALSE(ids.back().empty()) << cases[i].name;
    }
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i].spoil(recovery_ / (ids[i] + ".BLK"), recovery_ / (ids[i] + ".info"));
    // One whole copy among them, and a damaged one made in another folder.
    leave_copy_behind(50, "GOOD.BLK");
    fs::create_directories(folder_.path() / "elsewhere");
    fs::current_path(folder_.path() / "elsewhere");
    leave_copy_behind(51, "THEIRS.BLK");
    std::string theirs = id_named(recovery_, "THEIRS.BLK");
    fs::resize_file(recovery_ / (theirs + ".BLK"), 100);
    fs::current_path(work_);
    write_bytes((recovery_ / "stray.info").string(), {'T', '\n'});

    ASSERT_TRUE(start_recovery());
    RecoveryCopy copy;
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_STREQ(copy.name, "GOOD.BLK");
    BlockBank bank, expected_bank;
    Palette colours, expected_colours;
    numbered_store(50, expected_bank, expected_colours);
    ASSERT_TRUE(read_recovery_copy(bank, colours, board_read));
    EXPECT_TRUE(same_store(bank, colours, expected_bank, expected_colours));

    const char* notice = take_recovery_notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(std::string(notice).find(std::to_string(cases.size()) + " damaged recovery copies were moved to " +
                                       (recovery_ / "declined").string()),
              std::string::npos)
        << notice;
    EXPECT_EQ(take_recovery_notice(), nullptr) << "said once";

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(fs::exists(fs::symlink_status(recovery_ / (ids[i] + ".BLK"))));
        EXPECT_FALSE(fs::exists(fs::symlink_status(recovery_ / (ids[i] + ".info"))));
        EXPECT_FALSE(fs::exists(recovery_ / (ids[i] + ".lock")));
        EXPECT_TRUE(fs::exists(fs::symlink_status(recovery_ / "declined" / (ids[i] + ".BLK"))) ||
                    std::string(cases[i].name) == "NOINFO.BLK");
    }
    // The link went as a link; the user's file is as it was.
    EXPECT_TRUE(fs::is_symlink(recovery_ / "declined" / (ids[9] + ".BLK")));
    EXPECT_EQ(read_bytes((work_ / "MINE.BLK").string()), mine);
    EXPECT_TRUE(fs::is_regular_file(work_ / "info-of-mine"));
    // Another folder's copy is that folder's to judge; a stray name is not ours.
    EXPECT_TRUE(fs::exists(recovery_ / (theirs + ".BLK")));
    EXPECT_TRUE(fs::exists(recovery_ / "stray.info"));

    // Nothing damaged is offered at the next start either.
    ASSERT_TRUE(discard_recovery_copy());
    EXPECT_FALSE(find_recovery_copy(copy)) << copy.name;
    EXPECT_EQ(take_recovery_notice(), nullptr);
}

TEST_F(Recovery, ASidecarAloneFollowsItsBlockFileOrGoes) {
    // A decline cut short after the block file moved, and a removal cut short
    // after the block file went.
    leave_copy_behind(1, "DECLINED.BLK");
    leave_copy_behind(2, "REMOVED.BLK");
    std::string declined = id_named(recovery_, "DECLINED.BLK"), removed = id_named(recovery_, "REMOVED.BLK");
    fs::rename(recovery_ / (declined + ".BLK"), recovery_ / "declined" / (declined + ".BLK"));
    fs::remove(recovery_ / (removed + ".BLK"));
    ASSERT_TRUE(start_recovery());
    RecoveryCopy copy;
    EXPECT_FALSE(find_recovery_copy(copy));
    EXPECT_EQ(take_recovery_notice(), nullptr) << "no copy was damaged";
    EXPECT_EQ(names_in(recovery_ / "declined"), (std::vector<std::string>{declined + ".BLK", declined + ".info"}));
    for (const auto& name : names_in(recovery_))
        EXPECT_TRUE(name.find(declined) == std::string::npos && name.find(removed) == std::string::npos) << name;
}

namespace {

// Runs `body` in a child process (a fresh run, so the notice has not been
// given yet) and returns its exit status.
int in_fresh_run(const std::function<int()>& body) {
    OtherEditor other = start_other_editor(body, false);
    int result = wait_ready(other);
    finish(other, false);
    return result;
}

} // namespace

TEST_F(Recovery, AStateFolderThatCannotBeUsedIsReportedOnce) {
    write_bytes((folder_.path() / "a file").string(), {'x'});
    ::setenv("XDG_STATE_HOME", (folder_.path() / "a file").c_str(), 1);
    EXPECT_EQ(in_fresh_run([] {
                  if (start_recovery() || recovery_running()) return 1;
                  const char* notice = take_recovery_notice();
                  if (!notice || !std::strstr(notice, "no recovery copies") || !std::strstr(notice, "a file")) return 2;
                  if (take_recovery_notice()) return 3; // once
                  BlockBank bank{};
                  if (write_recovery_copy(bank, default_palette, Board{}, "")) return 4;
                  RecoveryCopy copy;
                  if (find_recovery_copy(copy)) return 5;
                  return take_recovery_notice() ? 6 : 0;
              }),
              0);

    // A folder that goes away while the editor runs: the first failed write
    // says why, and only that one.
    ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
    fs::path recovery = recovery_;
    EXPECT_EQ(in_fresh_run([recovery] {
                  if (!start_recovery()) return 1;
                  std::error_code ignored;
                  fs::remove_all(recovery, ignored);
                  BlockBank bank{};
                  if (write_recovery_copy(bank, default_palette, Board{}, "")) return 2;
                  const char* notice = take_recovery_notice();
                  if (!notice || !std::strstr(notice, "cannot write")) return 3;
                  if (write_recovery_copy(bank, default_palette, Board{}, "")) return 4;
                  return take_recovery_notice() ? 5 : 0;
              }),
              0);

    // A folder where the copy would go: the notice names it as what it is
    // (the save's own reason, not whatever errno held afterwards).
    EXPECT_EQ(in_fresh_run([recovery] {
                  if (!start_recovery()) return 1;
                  std::string id;
                  for (const auto& entry : fs::directory_iterator(recovery))
                      if (entry.path().extension() == ".lock") id = entry.path().stem().string();
                  if (id.empty()) return 2;
                  fs::create_directory(recovery / (id + ".BLK"));
                  BlockBank bank{};
                  if (write_recovery_copy(bank, default_palette, Board{}, "")) return 3;
                  const char* notice = take_recovery_notice();
                  if (!notice || !std::strstr(notice, (id + ".BLK").c_str())) return 4;
                  return std::strstr(notice, std::strerror(EISDIR)) ? 0 : 5;
              }),
              0);

    // Without XDG_STATE_HOME (or with a relative one) and without HOME.
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    std::string home = (folder_.path() / "home").string();
    EXPECT_EQ(in_fresh_run([home] {
                  ::setenv("HOME", home.c_str(), 1);
                  if (!start_recovery()) return 1;
                  return std::string(recovery_folder()) == home + "/.local/state/tamsel/recovery" ? 0 : 2;
              }),
              0);
    EXPECT_EQ(in_fresh_run([] {
                  ::unsetenv("HOME");
                  if (start_recovery()) return 1;
                  const char* notice = take_recovery_notice();
                  return notice && std::strstr(notice, "HOME") ? 0 : 2;
              }),
              0);
}

TEST_F(Recovery, AReadOnlyStateFolderIsReported) {
    // Root writes into read-only folders: as root, the editor runs as nobody.
    bool as_nobody = ::geteuid() == 0;
    fs::create_directories(recovery_ / "declined");
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    for (fs::path p = recovery_; p != folder_.path().parent_path(); p = p.parent_path()) fs::permissions(p, readable);
    fs::permissions(recovery_,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::current_path(folder_.path());
    EXPECT_EQ(in_fresh_run([as_nobody] {
                  if (as_nobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
                  if (start_recovery()) return 1;
                  const char* notice = take_recovery_notice();
                  return notice && std::strstr(notice, "Permission denied") && !take_recovery_notice() ? 0 : 2;
              }),
              0);
    fs::permissions(recovery_, fs::perms::owner_all);
}

namespace {

void age(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

} // namespace

TEST_F(Recovery, LeftoversOfEndedEditorsGoAndNothingElse) {
    // Editors that ended: one whose last write was cut short (its temporary
    // files, a young one among them), one that failed to start (a lock
    // alone); one that still runs, with an old temporary file and a young
    // one; and files of other names.
    leave_copy_behind(1, "ENDED.BLK");
    std::string ended = id_named(recovery_, "ENDED.BLK");
    OtherEditor running = start_other_editor(
        [] {
            BlockBank bank;
            Palette colours;
            numbered_store(2, bank, colours);
            return start_recovery() && write_recovery_copy(bank, colours, Board{}, "RUNS.BLK") ? 0 : 1;
        },
        true);
    ASSERT_EQ(wait_ready(running), 0);
    std::string runs = id_named(recovery_, "RUNS.BLK");
    struct Leftover {
        std::string name;
        int age_seconds;
        bool goes;
    };
    const std::vector<Leftover> files = {
        {"." + ended + ".BLK.tmpA1b2C3", 5, true},      // its editor's lock is free
        {"." + ended + ".info.tmpX9y8Z7", 0, true},     // young, but the lock is free
        {".20200101-000000-99.BLK.tmpQQQQQQ", 0, true}, // no lock file at all
        {"." + runs + ".BLK.tmpOLDOLD", 120, true},     // its editor runs, but a minute has gone
        {"." + runs + ".info.tmpYOUNG1", 5, false},     // its editor runs, and it may be writing
        {"20200101-000000-98.lock", 120, true},         // a start that failed long ago
        {"20200101-000000-97.lock", 5, false},          // one that may be starting now
        {"notes.txt", 120, false},
        {".hidden.tmp", 120, false},
        {"20200101-000000-96.lock.bak", 120, false},
    };
    for (const auto& file : files) {
        write_bytes((recovery_ / file.name).string(), {'x'});
        age(recovery_ / file.name, file.age_seconds);
    }
    age(recovery_ / (ended + ".lock"), 120);

    ASSERT_TRUE(start_recovery());
    for (const auto& file : files) EXPECT_EQ(fs::exists(recovery_ / file.name), !file.goes) << file.name;
    // The copies and their locks stay: the ended one is offered.
    RecoveryCopy copy;
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_STREQ(copy.name, "ENDED.BLK");
    EXPECT_TRUE(fs::exists(recovery_ / (runs + ".BLK")));
    EXPECT_TRUE(fs::exists(recovery_ / (runs + ".lock")));
    finish(running, true);
}

TEST_F(Recovery, AQuitWithUnsavedWorkMovesTheCopyToDeclined) {
    ASSERT_TRUE(start_recovery());
    BlockBank bank;
    Palette colours;
    numbered_store(4, bank, colours);
    ASSERT_TRUE(write_recovery_copy(bank, colours, Board{}, "WORK.BLK"));
    std::vector<std::string> names = names_in(recovery_);
    ASSERT_EQ(names.size(), 3u);
    std::string id = names[0].substr(0, names[0].size() - 4);
    ASSERT_TRUE(end_recovery_declining());
    EXPECT_FALSE(recovery_running());
    EXPECT_TRUE(names_in(recovery_).empty()) << "the lock goes too";
    EXPECT_EQ(names_in(recovery_ / "declined"), (std::vector<std::string>{id + ".BLK", id + ".info"}));
    std::vector<uint8_t> image = read_bytes((recovery_ / "declined" / (id + ".BLK")).string());
    BlockBank kept;
    Palette kept_colours;
    decode_block_image(image.data(), image.size(), kept, kept_colours);
    EXPECT_TRUE(same_store(kept, kept_colours, bank, colours));
    // Not offered again.
    ASSERT_TRUE(start_recovery());
    RecoveryCopy copy;
    EXPECT_FALSE(find_recovery_copy(copy));
}
