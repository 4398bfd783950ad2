// The recovery copy's file work with a failure injected at each file call in
// turn: every write and sync of its saves (files/file_save.h) and every call
// of its system half (recovery/recovery_system.h), failing once or from then on
// with EIO or ENOSPC, or the editor killed there. Each case runs in a child
// process (an editor), and the next editor then checks what it finds: the
// copy is the old one or the whole new one and is offered, never torn and
// never lost; a failure was said once, with its reason; and the next
// successful write leaves nothing behind. Also the desktop writer trying a
// failed write again with no further change.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "blocks/board.h"
#include "blocks/store.h"
#include "files/block_image.h"
#include "files/file_save.h"
#include "recovery/recovery.h"
#include "recovery/recovery_replaced.h"
#include "recovery/recovery_system.h"
#include "recovery/recovery_writer.h"
#include "recovery_fixture.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

Board board_read; // the board a read of a copy gives

// What fails, counted over every call that the hooks see.
struct Injection {
    int fail_at = 0; // the call that fails (1 the first); 0: none, only counted
    bool from_then_on = false;
    bool kill = false; // the editor ends there, before the call, as by SIGKILL
    int error = EIO;
    int calls = 0;
};

Injection injection;

constexpr int KilledStatus = 77;

int next_call_fails() {
    ++injection.calls;
    if (injection.fail_at == 0) return 0;
    bool fails = injection.calls == injection.fail_at ||
                 (injection.from_then_on && injection.calls > injection.fail_at);
    if (!fails) return 0;
    if (injection.kill) ::_exit(KilledStatus);
    return injection.error;
}

int failing_call(const char*) { return next_call_fails(); }

ssize_t failing_write(int fd, const void* data, size_t length) {
    if (int error = next_call_fails()) {
        errno = error;
        return -1;
    }
    return ::write(fd, data, length);
}

int failing_sync(int fd) {
    if (int error = next_call_fails()) {
        errno = error;
        return -1;
    }
    return flush_file(fd);
}

void inject(const Injection& how) {
    injection = how;
    injection.calls = 0;
    set_recovery_fault(failing_call);
    set_file_writer(failing_write);
    set_file_syncer(failing_sync);
}

void stop_injecting() {
    set_recovery_fault(nullptr);
    set_file_writer(nullptr);
    set_file_syncer(nullptr);
}

// Runs `body` in a child process; its exit status.
int in_child(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

void store_of(int n, BlockBank& bank, Palette& colours) { numbered_store(n, bank, colours); }

bool write_store(int n, const char* name = "WORK.BLK") {
    BlockBank bank;
    Palette colours;
    store_of(n, bank, colours);
    return write_recovery_copy(bank, colours, Board{}, name);
}

// Which numbered store (1..9) `bank` and `colours` are; 0 for none of them.
int store_number(const BlockBank& bank, const Palette& colours) {
    for (int n = 1; n < 10; ++n) {
        BlockBank expected;
        Palette expected_colours;
        store_of(n, expected, expected_colours);
        if (same_store(bank, colours, expected, expected_colours)) return n;
    }
    return 0;
}

int file_store_number(const fs::path& path) {
    std::vector<uint8_t> image = read_bytes(path.string());
    if (image.size() != BlockFileSize) return 0;
    BlockBank bank;
    Palette colours;
    decode_block_image(image.data(), image.size(), bank, colours);
    return store_number(bank, colours);
}

// What the next editor finds: the store offered (0 none, -1 one that is
// none of the numbered ones), and those in declined/.
struct Found {
    int offered = 0;
    std::vector<int> declined;
};

// Child statuses: what went wrong in the editor.
enum ChildStatus {
    ChildDone = 0,
    SetUpFailed = 1,
    FailureNotSaid = 2,
    FailureSaidTwice = 3,
    ReasonMissing = 4,
    NextWriteFailed = 5,
    LeftoverFound = 6,
};

const char* status_text(int status) {
    switch (status) {
    case ChildDone: return "done";
    case SetUpFailed: return "the set-up failed";
    case FailureNotSaid: return "a failure was not said";
    case FailureSaidTwice: return "a failure was said twice";
    case ReasonMissing: return "the notice lacks the reason";
    case NextWriteFailed: return "the next write without faults failed";
    case LeftoverFound: return "a leftover stayed after the next write";
    case KilledStatus: return "killed";
    default: return "ended otherwise";
    }
}

// One operation under test. `prepare` makes what ended editors left
// behind, before this editor starts; `set_up` runs in the editor before the
// faults;
// `run` is the operation; `follow_up` the next one without faults (false:
// it failed); `accept` checks what the next editor found.
struct Operation {
    const char* name;
    std::function<void()> prepare;
    std::function<bool()> set_up;
    std::function<bool()> run;
    std::function<bool()> follow_up;
    std::function<bool(const Found&)> accept;
};

class RecoveryFaults : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = folder_.path() / "state";
        work_ = folder_.path() / "work";
        fs::create_directories(work_);
        fs::current_path(work_);
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
        recovery_ = state_ / "tamsel" / "recovery";
    }
    void TearDown() override {
        stop_injecting();
        end_recovery();
        ::unsetenv("XDG_STATE_HOME");
    }

    // The next editor's look at the recovery folder.
    Found look() {
        Found found;
        EXPECT_TRUE(start_recovery());
        RecoveryCopy copy;
        if (find_recovery_copy(copy)) {
            BlockBank bank;
            Palette colours;
            found.offered = read_recovery_copy(bank, colours, board_read) ? store_number(bank, colours) : -1;
            if (found.offered == 0) found.offered = -1;
        }
        for (const auto& name : names_in(recovery_ / "declined"))
            if (name.size() > 4 && name.substr(name.size() - 4) == ".BLK")
                found.declined.push_back(file_store_number(recovery_ / "declined" / name));
        end_recovery();
        return found;
    }

    // Runs `operation` with `how` injected, in an editor of its own; checks
    // the editor's part (the failure said once, with its reason; the next
    // write leaving nothing behind) and, on the state the operation left,
    // the next editor's. Returns the editor's status.
    int run_case(const Operation& operation, const Injection& how, std::string& problem) {
        prepare(operation);
        std::error_code ignored;
        fs::path tamsel = state_ / "tamsel", snapshot = state_ / "as-left";
        int status = in_child([&] {
            if (!start_recovery() || !operation.set_up()) return int(SetUpFailed);
            inject(how);
            bool done = operation.run();
            stop_injecting();
            // What the operation left, for the next editor to judge, before
            // this one goes on.
            fs::copy(tamsel, snapshot, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            if (!done) {
                const char* notice = take_recovery_notice();
                if (!notice) return int(FailureNotSaid);
                if (!std::strstr(notice, std::strerror(how.error))) return int(ReasonMissing);
                if (take_recovery_notice()) return int(FailureSaidTwice);
            }
            if (!operation.follow_up()) return int(NextWriteFailed);
            for (const auto& name : names_in(recovery_))
                if (name[0] == '.') return int(LeftoverFound);
            return int(ChildDone);
        });
        if (status != KilledStatus) {
            fs::remove_all(tamsel, ignored);
            fs::rename(snapshot, tamsel, ignored);
        }
        Found found = look();
        if (status != ChildDone && status != KilledStatus) problem = status_text(status);
        if (!operation.accept(found)) {
            problem += " found: offered " + std::to_string(found.offered) + ", declined";
            for (int n : found.declined) problem += " " + std::to_string(n);
        }
        return status;
    }

    void prepare(const Operation& operation) {
        std::error_code ignored;
        fs::remove_all(state_, ignored);
        for (const auto& entry : fs::directory_iterator(work_)) fs::remove_all(entry.path(), ignored);
        if (operation.prepare) operation.prepare();
    }

    void walk(const Operation& operation) {
        // The calls of a run without faults.
        prepare(operation);
        int calls = in_child([&] {
            if (!start_recovery() || !operation.set_up()) return 255;
            inject(Injection());
            operation.run();
            return std::min(injection.calls, 250);
        });
        ASSERT_GT(calls, 0) << operation.name;
        ASSERT_LT(calls, 250) << operation.name;
        int failures = 0, kills = 0;
        for (int at = 1; at <= calls; ++at) {
            for (int mode = 0; mode < 5; ++mode) {
                Injection how;
                how.fail_at = at;
                how.kill = mode == 4;
                how.from_then_on = mode == 1 || mode == 3;
                how.error = mode < 2 ? EIO : ENOSPC;
                std::string problem;
                int status = run_case(operation, how, problem);
                (status == KilledStatus ? kills : failures) += 1;
                EXPECT_TRUE(problem.empty())
                    << operation.name << ": call " << at << " of " << calls << ", "
                    << (how.kill ? "killed"
                                 : std::string(how.from_then_on ? "from then on " : "once ") + std::strerror(how.error))
                    << ": " << problem;
            }
        }
        std::printf("%s: %d calls, %d failed runs, %d kills\n", operation.name, calls, failures, kills);
    }

    TempFolder folder_;
    fs::path state_, work_, recovery_;
};

bool only(const std::vector<int>& found, std::vector<int> wanted) { return found == wanted; }

// An ended editor's copy `n`.
void leave_copy_behind(int n, const char* name = "WORK.BLK") {
    ASSERT_EQ(in_child([&] { return start_recovery() && write_store(n, name) ? 0 : 1; }), 0);
}

} // namespace

TEST_F(RecoveryFaults, TheFirstCopyIsNoneOrWhole) {
    walk({"first write", nullptr, [] { return true; }, [] { return write_store(2); }, [] { return write_store(2); },
          [](const Found& f) { return (f.offered == 0 || f.offered == 2) && f.declined.empty(); }});
}

TEST_F(RecoveryFaults, ARewrittenCopyIsTheOldOrTheWholeNew) {
    walk({"rewrite", nullptr, [] { return write_store(1); }, [] { return write_store(2); },
          [] { return write_store(2); },
          [](const Found& f) { return (f.offered == 1 || f.offered == 2) && f.declined.empty(); }});
}

TEST_F(RecoveryFaults, ARemovedCopyIsGoneOrStillWhole) {
    walk({"remove", nullptr, [] { return write_store(1); }, [] { return remove_recovery_copy(); },
          [] { return remove_recovery_copy(); },
          [](const Found& f) { return (f.offered == 0 || f.offered == 1) && f.declined.empty(); }});
}

TEST_F(RecoveryFaults, AQuitsCopyIsInDeclinedOrStillOffered) {
    walk({"quit with unsaved work", nullptr, [] { return write_store(1); }, [] { return end_recovery_declining(); },
          [] { return true; },
          [](const Found& f) {
              return (f.offered == 1 && f.declined.empty()) || (f.offered == 0 && only(f.declined, {1}));
          }});
}

TEST_F(RecoveryFaults, ADeclinedCopyIsInDeclinedOrStillOffered) {
    walk({"decline", [] { leave_copy_behind(1); },
          [] {
              RecoveryCopy copy;
              return find_recovery_copy(copy);
          },
          [] { return decline_recovery_copy(); }, [] { return true; },
          [](const Found& f) {
              return (f.offered == 1 && f.declined.empty()) || (f.offered == 0 && only(f.declined, {1}));
          }});
}

TEST_F(RecoveryFaults, TheVersionASaveReplacesIsKeptWholeOrNotAtAll) {
    const std::vector<uint8_t> old_file(BlockFileSize, 0x05);
    fs::path replaced = state_ / "tamsel" / "replaced";
    walk({"keep the replaced version", [&] { write_bytes("FOREST.BLK", old_file); }, [] { return true; },
          [] {
              static uint8_t image[BlockFileSize];
              BlockBank bank;
              Palette colours;
              store_of(3, bank, colours);
              encode_block_image(bank, colours, image);
              bool kept = keep_replaced_file("FOREST.BLK", image, BlockFileSize);
              // Its own notice, once and with the reason; the save goes ahead either way.
              if (!kept) {
                  const char* notice = take_replaced_notice();
                  if (!notice) ::_exit(FailureNotSaid);
                  if (!std::strstr(notice, std::strerror(injection.error))) ::_exit(ReasonMissing);
                  if (take_replaced_notice()) ::_exit(FailureSaidTwice);
              }
              return true;
          },
          [] { return true; },
          [&](const Found& f) {
              if (f.offered != 0) return false;
              for (const auto& name : names_in(replaced)) {
                  if (name[0] == '.') continue; // a kill's temporary file, removed after a minute
                  if (name.size() > 5 && name.substr(name.size() - 5) == ".info") continue;
                  if (read_bytes((replaced / name).string()) != old_file ||
                      name.find("FOREST.BLK") == std::string::npos)
                      return false;
              }
              return true;
          }});
}

TEST_F(RecoveryFaults, FindingCopiesNeverOffersADamagedOneNorLosesAWholeOne) {
    walk({"find among damaged copies",
          [this] {
              // A whole copy and a damaged one of two ended editors.
              leave_copy_behind(1);
              leave_copy_behind(4, "BAD.BLK");
              for (const auto& name : names_in(recovery_)) {
                  std::vector<uint8_t> text = read_bytes((recovery_ / name).string());
                  if (std::string(text.begin(), text.end()).find("BAD.BLK") != std::string::npos)
                      fs::resize_file(recovery_ / (name.substr(0, name.size() - 5) + ".BLK"), 10);
              }
          },
          [] { return true; },
          [] {
              RecoveryCopy copy;
              find_recovery_copy(copy);
              return true; // finding says nothing of its own failures: the next editor looks again
          },
          [] { return true; },
          [](const Found& f) { return f.offered == 1 && (f.declined.empty() || only(f.declined, {0})); }});
}

// The desktop's writer: a failed write is tried again, with no further
// change handed over, within the retry time.
TEST_F(RecoveryFaults, TheWriterTriesAFailedWriteAgain) {
    ASSERT_TRUE(start_recovery());
    start_recovery_writer();
    Injection how;
    how.fail_at = 1; // the first write of the copy, once
    inject(how);
    BlockBank bank;
    Palette colours;
    store_of(6, bank, colours);
    auto begun = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    hand_recovery_state(bank, colours, Board{}, "SIX.BLK", true);
    flush_recovery_writes();
    EXPECT_FALSE(recovery_copy_written());
    EXPECT_EQ(injection.calls, 1);
    fs::path copy;
    for (int i = 0; i < 400 && copy.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& name : names_in(recovery_))
            if (name.size() > 4 && name.substr(name.size() - 4) == ".BLK" && file_store_number(recovery_ / name) == 6)
                copy = recovery_ / name;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    ASSERT_FALSE(copy.empty()) << "no copy 4 s after a failed write";
    EXPECT_GE(seconds, RecoveryRetryMs / 1000.0 - 0.1) << "tried again before the retry time";
    EXPECT_LE(seconds, RecoveryRetryMs / 1000.0 + 0.5);
    flush_recovery_writes();
    EXPECT_TRUE(recovery_copy_written());
    stop_recovery_writer();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("tamsel: no recovery copy: cannot write"), 0u) << said;
    EXPECT_NE(said.find(std::strerror(EIO)), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
}

namespace {

std::atomic<int> syncs_begun{0};

int slow_sync(int fd) {
    ++syncs_begun;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return flush_file(fd);
}

} // namespace

// The end asked for while a write runs still writes what was handed over
// meanwhile: the copy left is the newest state.
TEST_F(RecoveryFaults, AnEndDuringAWriteStillWritesTheNewestState) {
    ASSERT_TRUE(start_recovery());
    start_recovery_writer();
    set_file_syncer(slow_sync);
    syncs_begun = 0;
    BlockBank bank;
    Palette colours;
    store_of(1, bank, colours);
    hand_recovery_state(bank, colours, Board{}, "ONE.BLK", true);
    for (int i = 0; i < 200 && syncs_begun == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(syncs_begun.load(), 0) << "the first write did not begin";
    store_of(2, bank, colours);
    hand_recovery_state(bank, colours, Board{}, "TWO.BLK", true);
    stop_recovery_writer();
    set_file_syncer(nullptr);
    int found = 0;
    for (const auto& name : names_in(recovery_))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".BLK") found = file_store_number(recovery_ / name);
    EXPECT_EQ(found, 2);
}
