// The recovery copy on Windows: its folder under %LOCALAPPDATA%, the lock
// file that no other program can open while its editor runs, a copy found
// only once its editor has ended (exited or killed) and read back exactly,
// declined into declined\ (the newest 20 kept, by their write times), the
// same folder typed in another case, and a state folder that cannot be
// used. The other editors are this test program started again as a child
// process (TAMSEL_RECOVERY_CHILD), so that a lock is a real process's and an
// ended editor one that has really gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "blocks/board.h"
#include "blocks/store.h"
#include "files/block_image.h"
#include "recovery/recovery.h"
#include "tests/recovery_fixture.h"
#include "tests/temp_folder.h"

namespace fs = std::filesystem;

namespace {

Board board_read; // the board a read of a copy gives

void set_variable(const wchar_t* name, const std::wstring& value, bool remove = false) {
    ::SetEnvironmentVariableW(name, remove ? nullptr : value.c_str());
    ::_wputenv_s(name, remove ? L"" : value.c_str());
}

// The child, run before GoogleTest starts, in place of it, when
// TAMSEL_RECOVERY_CHILD is set:
//   "copy N NAME STAY READY" (NAME "-" for none): writes copy N, then the
//     word "ready" into the file READY, and exits without ending its
//     recovery (as a crashed editor), or with STAY 1 waits until killed;
//   "notice READY": starts recovery in a fresh process (the notice is given
//     once per run) and writes "started", or the notice and then "once" or
//     "again" (a second take gave a notice too) on two lines, into READY.
const bool ran_as_child = [] {
    const char* task = std::getenv("TAMSEL_RECOVERY_CHILD");
    if (!task) return false;
    int n = 0, stay = 0, used = 0;
    char name[64] = "";
    if (std::sscanf(task, "notice %n", &used) == 0 && used > 0) {
        {
            std::ofstream out(task + used); // closed before the exit, which flushes nothing
            if (start_recovery()) {
                out << "started";
            } else {
                const char* notice = take_recovery_notice();
                out << (notice ? notice : "no notice") << "\n";
                out << (take_recovery_notice() ? "again" : "once");
            }
        }
        ::ExitProcess(0);
    }
    if (std::sscanf(task, "copy %d %63s %d %n", &n, name, &stay, &used) != 3 || used == 0) ::ExitProcess(90);
    BlockBank bank;
    Palette colours;
    numbered_store(n, bank, colours);
    bool written = start_recovery() && write_recovery_copy(bank, colours, Board{}, std::strcmp(name, "-") ? name : "");
    std::ofstream(task + used) << (written ? "ready" : "failed");
    if (stay)
        for (;;) ::Sleep(INFINITE);
    ::ExitProcess(written ? 0 : 1);
}();

// Another editor, this program as a child process in the current folder.
struct OtherEditor {
    PROCESS_INFORMATION process{};
    fs::path ready;
};

// Starts this program as a child with `task` followed by the file it answers in.
OtherEditor start_child(const std::string& task_start) {
    static int started = 0;
    OtherEditor other;
    other.ready = fs::temp_directory_path() /
                  ("tamsel-child-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++started));
    fs::remove(other.ready);
    std::string task = task_start + " " + other.ready.string();
    set_variable(L"TAMSEL_RECOVERY_CHILD", fs::path(task).wstring());
    wchar_t program[MAX_PATH];
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Under Wine a process start now and then fails while its server is
    // busy with the other tests' processes: try a few times before failing.
    bool created = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !created; ++attempt) {
        if (attempt > 0) ::Sleep(200);
        created = ::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &other.process);
        if (!created) error = ::GetLastError();
    }
    set_variable(L"TAMSEL_RECOVERY_CHILD", L"", true);
    if (!created) throw std::runtime_error("cannot start the other editor (error " + std::to_string(error) + ")");
    return other;
}

OtherEditor start_other_editor(int n, const char* name, bool stay) {
    return start_child("copy " + std::to_string(n) + " " + (name[0] ? name : "-") + " " + (stay ? "1" : "0"));
}

// Waits (up to 30 s) until the child has written its copy; its word.
std::string wait_ready(const OtherEditor& other) {
    for (int i = 0; i < 3000; ++i) {
        std::ifstream in(other.ready);
        std::string word;
        if (in >> word) return word;
        if (::WaitForSingleObject(other.process.hProcess, 10) == WAIT_OBJECT_0 && !fs::exists(other.ready))
            return "ended without a word";
    }
    return "timed out";
}

// The child's end: killed when `kill`, else its exit waited for.
void finish(OtherEditor& other, bool kill) {
    if (kill) ::TerminateProcess(other.process.hProcess, 9);
    ::WaitForSingleObject(other.process.hProcess, 30000);
    ::CloseHandle(other.process.hProcess);
    ::CloseHandle(other.process.hThread);
    fs::remove(other.ready);
}

// What a fresh editor started here says of its recovery (see the child).
std::string fresh_start_says() {
    OtherEditor child = start_child("notice");
    ::WaitForSingleObject(child.process.hProcess, 30000);
    std::ifstream in(child.ready);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    finish(child, false);
    return said;
}

void leave_copy_behind(int n, const char* name) {
    OtherEditor other = start_other_editor(n, name, false);
    EXPECT_EQ(wait_ready(other), "ready") << "copy " << n;
    finish(other, false);
}

// Whether some program holds `path` open so that nobody else may open it.
bool held_shut(const fs::path& path) {
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

class RecoveryWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ran_as_child);
        const wchar_t* old = _wgetenv(L"LOCALAPPDATA");
        had_local_ = old != nullptr;
        if (old) old_local_ = old;
        local_ = folder_.path() / "Local";
        work_ = folder_.path() / "Work";
        fs::create_directories(work_);
        fs::current_path(work_);
        set_variable(L"LOCALAPPDATA", local_.wstring());
        recovery_ = local_ / "Tamsel" / "recovery";
    }
    void TearDown() override {
        end_recovery();
        fs::current_path(folder_.path());
        set_variable(L"LOCALAPPDATA", old_local_, !had_local_);
    }
    TempFolder folder_;
    fs::path local_, work_, recovery_;
    bool had_local_ = false;
    std::wstring old_local_;
};

} // namespace

TEST_F(RecoveryWindows, TheOwnCopyLivesUnderLocalAppDataWithALockNobodyElseCanOpen) {
    ASSERT_TRUE(start_recovery()) << take_recovery_notice();
    EXPECT_EQ(fs::path(recovery_folder()), recovery_);
    EXPECT_TRUE(fs::is_directory(recovery_ / "declined"));
    std::vector<std::string> names = names_in(recovery_);
    ASSERT_EQ(names.size(), 1u);
    std::string id = names[0].substr(0, names[0].size() - 5);
    EXPECT_EQ(names[0], id + ".lock");
    EXPECT_TRUE(held_shut(recovery_ / names[0])) << "the lock file can be opened while its editor runs";

    BlockBank bank;
    Palette colours;
    numbered_store(3, bank, colours);
    ASSERT_TRUE(write_recovery_copy(bank, colours, Board{}, "FOREST.BLK"));
    EXPECT_EQ(names_in(recovery_), (std::vector<std::string>{id + ".BLK", id + ".info", id + ".lock"}));
    EXPECT_EQ(fs::file_size(recovery_ / (id + ".BLK")), BlockFileSize);
    numbered_store(4, bank, colours);
    ASSERT_TRUE(write_recovery_copy(bank, colours, Board{}, "FOREST.BLK")) << "rewritten over the first copy";

    ASSERT_TRUE(remove_recovery_copy());
    EXPECT_EQ(names_in(recovery_), std::vector<std::string>{id + ".lock"});
    EXPECT_TRUE(held_shut(recovery_ / (id + ".lock")));
    end_recovery();
    EXPECT_TRUE(names_in(recovery_).empty()) << "the lock file is deleted through its own handle";
}

TEST_F(RecoveryWindows, ACopyIsOfferedOnlyOnceItsEditorHasEndedAndIsReadBackExactly) {
    leave_copy_behind(5, "FOREST.BLK"); // exited without ending its recovery
    OtherEditor running = start_other_editor(6, "", true);
    ASSERT_EQ(wait_ready(running), "ready");

    ASSERT_TRUE(start_recovery()) << take_recovery_notice();
    RecoveryCopy copy;
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_STREQ(copy.name, "FOREST.BLK") << "the running editor's newer copy was offered";
    EXPECT_TRUE(fs::equivalent(fs::path(copy.folder), work_));
    EXPECT_TRUE(held_shut(recovery_ / (std::string(copy.id) + ".lock"))) << "a second editor could offer it too";
    BlockBank bank, expected_bank;
    Palette colours, expected_colours;
    numbered_store(5, expected_bank, expected_colours);
    ASSERT_TRUE(read_recovery_copy(bank, colours, board_read));
    EXPECT_TRUE(same_store(bank, colours, expected_bank, expected_colours));
    ASSERT_TRUE(discard_recovery_copy());
    for (const auto& name : names_in(recovery_)) EXPECT_EQ(name.find(copy.id), std::string::npos) << name;

    EXPECT_FALSE(find_recovery_copy(copy)) << "offered while its editor runs";
    finish(running, true);
    ASSERT_TRUE(find_recovery_copy(copy)) << "not offered after TerminateProcess";
    EXPECT_EQ(copy.process, long(running.process.dwProcessId));
    numbered_store(6, expected_bank, expected_colours);
    ASSERT_TRUE(read_recovery_copy(bank, colours, board_read));
    EXPECT_TRUE(same_store(bank, colours, expected_bank, expected_colours));
}

TEST_F(RecoveryWindows, ADeclinedCopyMovesIntoDeclinedWhereTheNewestTwentyAreKept) {
    // 21 copies declined earlier, a minute apart by their write times.
    fs::path declined = recovery_ / "declined";
    fs::create_directories(declined);
    std::vector<uint8_t> image(BlockFileSize, 1);
    SYSTEMTIME base_time{2026, 1, 0, 1, 12, 0, 0, 0};
    FILETIME base;
    ::SystemTimeToFileTime(&base_time, &base);
    for (int i = 0; i < 21; ++i) {
        std::string id = "20260101-1200" + std::to_string(10 + i) + "-" + std::to_string(100 + i);
        for (const char* extension : {".BLK", ".info"}) {
            fs::path path = declined / (id + extension);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 10);
            HANDLE handle = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ULARGE_INTEGER when{};
            when.LowPart = base.dwLowDateTime;
            when.HighPart = base.dwHighDateTime;
            when.QuadPart += uint64_t(i) * 60 * 10000000;
            FILETIME time{when.LowPart, when.HighPart};
            ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time));
            ::CloseHandle(handle);
        }
    }
    leave_copy_behind(7, "SEA.BLK");
    ASSERT_TRUE(start_recovery()) << take_recovery_notice();
    RecoveryCopy copy;
    ASSERT_TRUE(find_recovery_copy(copy));
    std::string id = copy.id;
    ASSERT_TRUE(decline_recovery_copy());

    for (const auto& name : names_in(recovery_)) EXPECT_EQ(name.find(id), std::string::npos) << name << " stayed";
    std::vector<std::string> kept = names_in(declined);
    EXPECT_EQ(kept.size(), 2u * DeclinedCopiesKept);
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), id + ".BLK")) << "the declined copy is not kept";
    EXPECT_EQ(fs::file_size(declined / (id + ".BLK")), BlockFileSize);
    // The two oldest of the earlier ones went.
    for (int i = 0; i < 2; ++i) {
        std::string old = "20260101-1200" + std::to_string(10 + i) + "-" + std::to_string(100 + i) + ".BLK";
        EXPECT_FALSE(std::binary_search(kept.begin(), kept.end(), old)) << old << " kept";
    }
    EXPECT_FALSE(find_recovery_copy(copy)) << "a declined copy is offered again";
}

TEST_F(RecoveryWindows, TheSameFolderTypedInAnotherCaseFindsItsCopy) {
    leave_copy_behind(8, "");
    fs::path other_case = work_.parent_path() / "wORK";
    fs::current_path(other_case);
    ASSERT_TRUE(start_recovery()) << take_recovery_notice();
    RecoveryCopy copy;
    EXPECT_TRUE(find_recovery_copy(copy))
        << "made in " << work_.string() << ", looked for from " << fs::current_path().string();
}

TEST_F(RecoveryWindows, AStateFolderThatCannotBeUsedIsSaidOnce) {
    struct Case {
        const char* label;
        bool unset;              // LOCALAPPDATA missing
        bool file_in_the_way;    // a file named Tamsel where the folder belongs
        const char* notice_part; // what the notice says
    };
    const Case cases[] = {
        {"no LOCALAPPDATA", true, false, "no recovery copies: LOCALAPPDATA names no folder\nonce"},
        {"a file in the way", false, true, "no recovery copies: cannot make "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        set_variable(L"LOCALAPPDATA", local_.wstring(), c.unset);
        if (c.file_in_the_way) {
            fs::create_directories(local_);
            std::ofstream(local_ / "Tamsel") << "not a folder";
        }
        std::string said = fresh_start_says();
        EXPECT_EQ(said.rfind(c.notice_part, 0), 0u) << said;
        EXPECT_TRUE(said.size() > 5 && said.substr(said.size() - 5) == "\nonce") << said;
        fs::remove_all(local_);
    }
    set_variable(L"LOCALAPPDATA", local_.wstring());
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

TEST_F(RecoveryWindows, DamagedCopiesMoveToDeclinedUnreadWithOneNotice) {
    const std::vector<std::string> names = {"SHORT.BLK", "GARBAGE.BLK", "NOINFO.BLK", "FOLDER.BLK"};
    std::vector<std::string> ids;
    for (size_t i = 0; i < names.size(); ++i) {
        leave_copy_behind(int(i) + 1, names[i].c_str());
        ids.push_back(id_named(recovery_, names[i]));
        ASSERT_FALSE(ids.back().empty()) << names[i];
    }
    fs::resize_file(recovery_ / (ids[0] + ".BLK"), 100);
    write_bytes((recovery_ / (ids[1] + ".BLK")).string(), std::vector<uint8_t>(BlockFileSize, 0x11));
    fs::remove(recovery_ / (ids[2] + ".info"));
    fs::remove(recovery_ / (ids[3] + ".BLK"));
    fs::create_directory(recovery_ / (ids[3] + ".BLK"));
    leave_copy_behind(9, "GOOD.BLK");

    ASSERT_TRUE(start_recovery()) << take_recovery_notice();
    RecoveryCopy copy;
    ASSERT_TRUE(find_recovery_copy(copy));
    EXPECT_STREQ(copy.name, "GOOD.BLK");
    const char* notice = take_recovery_notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(std::string(notice).find("4 damaged recovery copies were moved to " + (recovery_ / "declined").string()),
              std::string::npos)
        << notice;
    EXPECT_EQ(take_recovery_notice(), nullptr);
    for (const auto& id : ids) {
        EXPECT_TRUE(fs::exists(recovery_ / "declined" / (id + ".BLK"))) << id;
        EXPECT_FALSE(fs::exists(recovery_ / (id + ".BLK"))) << id;
        EXPECT_FALSE(fs::exists(recovery_ / (id + ".lock"))) << id;
    }
}

TEST_F(RecoveryWindows, AQuitWithUnsavedWorkMovesTheCopyToDeclined) {
    ASSERT_TRUE(start_recovery()) << take_recovery_notice();
    BlockBank bank;
    Palette colours;
    numbered_store(7, bank, colours);
    ASSERT_TRUE(write_recovery_copy(bank, colours, Board{}, "WORK.BLK"));
    std::string id = names_in(recovery_)[0].substr(0, names_in(recovery_)[0].size() - 4);
    ASSERT_TRUE(end_recovery_declining());
    EXPECT_TRUE(names_in(recovery_).empty()) << "the lock file is deleted through its own handle";
    EXPECT_EQ(names_in(recovery_ / "declined"), (std::vector<std::string>{id + ".BLK", id + ".info"}));
}

TEST_F(RecoveryWindows, LeftoversOfEndedEditorsGoAndARunningOnesStay) {
    leave_copy_behind(1, "ENDED.BLK");
    std::string ended = id_named(recovery_, "ENDED.BLK");
    OtherEditor running = start_other_editor(2, "RUNS.BLK", true);
    ASSERT_EQ(wait_ready(running), "ready");
    std::string runs = id_named(recovery_, "RUNS.BLK");
    auto old = fs::file_time_type::clock::now() - std::chrono::seconds(120);
    const std::vector<std::pair<std::string, bool>> files = {
        {"." + ended + ".BLK.tmpA1b2C3", true},  // its editor's lock is free
        {"." + runs + ".info.tmpYOUNG1", false}, // its editor runs, and it may be writing
        {"20200101-000000-98.lock", true},       // a start that failed long ago
        {"notes.txt", false},
    };
    for (const auto& [name, goes] : files) {
        write_bytes((recovery_ / name).string(), {'x'});
        if (name != "." + runs + ".info.tmpYOUNG1") fs::last_write_time(recovery_ / name, old);
    }
    ASSERT_TRUE(start_recovery()) << take_recovery_notice();
    for (const auto& [name, goes] : files) EXPECT_EQ(fs::exists(recovery_ / name), !goes) << name;
    EXPECT_TRUE(held_shut(recovery_ / (runs + ".lock")));
    finish(running, true);
}
