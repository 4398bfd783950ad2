// tamsel-blk's names on Windows: "\" and a drive's ":" end a folder as "/"
// does, in the warnings of copy and the name a GIMP palette is given; and
// what it writes to a console is read as UTF-8.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <io.h>
#include <string>
#include <vector>

#include "devices/console.h"
#include "tamsel-blk/command_line.h"
#include "tamsel-blk/file_io.h"
#include "tests/temp_folder.h"

namespace {

struct Finished {
    int status;
    std::string out, err;
};

std::string text_of(const char* name) {
    std::vector<uint8_t> bytes = read_bytes(name);
    return std::string(bytes.begin(), bytes.end());
}

// tamsel-blk in this process, its standard output and error in files.
Finished blk(std::vector<std::string> words) {
    words.insert(words.begin(), "tamsel-blk");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    int kept_out = _dup(1), kept_err = _dup(2);
    FILE* out = std::fopen(".stdout", "wb");
    FILE* err = std::fopen(".stderr", "wb");
    _dup2(_fileno(out), 1);
    _dup2(_fileno(err), 2);
    std::fclose(out);
    std::fclose(err);
    int status = run_command_line(int(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    _dup2(kept_out, 1);
    _dup2(kept_err, 2);
    _close(kept_out);
    _close(kept_err);
    Finished run = {status, text_of(".stdout"), text_of(".stderr")};
    std::remove(".stdout");
    std::remove(".stderr");
    return run;
}

} // namespace

TEST(WindowsTamselBlk, TheNameIsWhatFollowsTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"..\\OLDFOR4.BLK", "OLDFOR4.BLK"}, {"C:\\maps\\cave\\palette.gpl", "palette.gpl"},
        {"C:OLD.BLK", "OLD.BLK"},           {"maps/sub\\LAKE.BLK", "LAKE.BLK"},
        {"maps\\sub/LAKE.BLK", "LAKE.BLK"}, {"LAKE.BLK", "LAKE.BLK"},
    };
    for (const Case& c : cases) EXPECT_EQ(base_name(c.path), c.name) << c.path;
}

TEST(WindowsTamselBlk, NamesWithBackslashesAreNamesOfTheirFolders) {
    TempFolder folder;
    std::filesystem::create_directories("work\\maps");
    write_bytes("work\\maps\\FOREST.BLK", std::vector<uint8_t>(14496));
    std::filesystem::current_path("work");
    // A name the editor can type, one folder up: no warning.
    Finished copied = blk({"copy", "maps\\FOREST.BLK", "-o", "..\\OLDFOR4.BLK"});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(copied.err, "");
    EXPECT_EQ(read_bytes("..\\OLDFOR4.BLK"), std::vector<uint8_t>(14496));
    // One it cannot: the warning, still.
    Finished long_name = blk({"copy", "maps\\FOREST.BLK", "-o", "..\\TOOLONGNAME.BLK"});
    EXPECT_EQ(long_name.status, 0);
    EXPECT_NE(long_name.err.find("warning: the editor cannot type this name"), std::string::npos) << long_name.err;
    // The palette is named by the file, not its path.
    Finished palette = blk({"palette", "maps\\FOREST.BLK"});
    EXPECT_EQ(palette.status, 0) << palette.err;
    EXPECT_NE(palette.out.find("Name: FOREST.BLK\n"), std::string::npos) << palette.out;
    std::filesystem::current_path(folder.path());
}

// A console that shows the old code page (437 here) is switched to UTF-8,
// so that a name such as Café_☕.blk in a message shows as it is.
TEST(WindowsTamselBlk, AConsoleIsSwitchedToUtf8) {
    // Under CTest the streams are pipes and no console can be made; on a
    // terminal (Wine's console on a pty) standard error is one.
    if (!stream_is_terminal(stderr)) {
        if (!::AllocConsole()) GTEST_SKIP() << "no console here (run the test binary on a terminal)";
        // Read access too: the console's mode cannot be asked without it.
        ASSERT_TRUE(std::freopen("CONOUT$", "r+", stderr));
    }
    ASSERT_TRUE(stream_is_terminal(stderr));
    UINT before = ::GetConsoleOutputCP();
    ASSERT_TRUE(::SetConsoleOutputCP(437));
    use_utf8_console_output();
    EXPECT_EQ(::GetConsoleOutputCP(), UINT(CP_UTF8));
    ::SetConsoleOutputCP(before);
}
