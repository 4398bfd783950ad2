// Windows paths on the command line: folders separated by "\" as well as
// "/", a drive's root and a drive's current folder, and UTF-8 names (the
// manifest's code page): the folder to start in and the file's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/temp_folder.h"

namespace {

struct PathCase {
    const char* what;
    std::string argument;
    std::string folder, file;
};

TEST(WindowsCommandLine, PathsGiveTheFolderAndTheName) {
    TempFolder folder;
    std::filesystem::create_directories(u8"maps/Ünï");
    write_bytes("maps/CAVE.BLK", std::vector<uint8_t>(14496));
    write_bytes(reinterpret_cast<const char*>(u8"maps/Ünï/LAKE.BLK"), std::vector<uint8_t>(14496));
    std::string here = folder.path().string(); // C:\... under Wine
    std::string drive = here.substr(0, 2);     // "C:"
    std::string below_root = here.substr(2);   // \users\...

    const PathCase cases[] = {
        {"backslashes", "maps\\CAVE.BLK", "maps", "CAVE.BLK"},
        {"slashes", "maps/CAVE.BLK", "maps", "CAVE.BLK"},
        {"an absolute path", here + "\\maps\\CAVE.BLK", here + "\\maps", "CAVE.BLK"},
        {"a drive's folder without its root", drive + below_root + "\\maps\\CAVE.BLK", drive + below_root + "\\maps",
         "CAVE.BLK"},
        {"UTF-8 folder", reinterpret_cast<const char*>(u8"maps\\Ünï\\LAKE.BLK"),
         reinterpret_cast<const char*>(u8"maps\\Ünï"), "LAKE.BLK"},
        {"a folder", "maps", "maps", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> strings = {"tamsel", c.argument};
        std::vector<char*> argv = {strings[0].data(), strings[1].data(), nullptr};
        read_command_line(2, argv.data());
        ASSERT_EQ(command_line.outcome, StartEditor) << command_line.message;
        EXPECT_EQ(std::string(command_line.folder), c.folder);
        EXPECT_EQ(std::string(command_line.file), c.file);
    }
}

// A file in a drive's root keeps the separator: "C:\NAME.BLK" starts in
// "C:\", not in drive C's current folder.
TEST(WindowsCommandLine, ADrivesRootKeepsItsSeparator) {
    TempFolder folder;
    std::string drive = folder.path().string().substr(0, 2);
    std::string name = "TMSLTEST.BLK";
    std::string path = drive + "\\" + name;
    write_bytes(path, std::vector<uint8_t>(14496));
    std::vector<std::string> strings = {"tamsel", path};
    std::vector<char*> argv = {strings[0].data(), strings[1].data(), nullptr};
    read_command_line(2, argv.data());
    std::filesystem::remove(path);
    ASSERT_EQ(command_line.outcome, StartEditor) << command_line.message;
    EXPECT_EQ(std::string(command_line.folder), drive + "\\");
    EXPECT_EQ(std::string(command_line.file), name);
}

} // namespace
