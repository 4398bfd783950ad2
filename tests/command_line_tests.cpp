// The command line: every case of arguments as read, and (for the cases
// that end before a window would open) as the real program answers them;
// then the block file named on the command line, loaded at start-up.
#include "app/editor.h"
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "devices/input.h"
#include "files/block_image.h"
#include "ui/file_commands.h"

extern char** environ;

namespace {

struct ArgumentCase {
    const char* what;
    std::vector<std::string> arguments;
    CommandLineOutcome outcome;
    const char* folder;       // StartEditor: where the editor starts ("" = here)
    const char* file;         // StartEditor: the file it loads ("" = none)
    const char* message_part; // RefuseArguments: a piece of the message
    bool starts_window;       // the real program would open its window (or first ask about a copy)
    const char* copy_of = ""; // StartEditor: the file offered as a copy
};

// Made in the test's folder before each case.
void make_case_files() {
    std::filesystem::create_directory("levels");
    std::vector<uint8_t> empty_file(BlockFileSize, 0);
    write_bytes("levels/Castle.blk", empty_file);
    write_bytes("levels/A B.BLK", empty_file);
    write_bytes("levels/castle-2.blk", empty_file);
    write_bytes("levels/NINECHARS.BLK", empty_file);
    write_bytes("levels/.BLK", empty_file);
    write_bytes("levels/PIC.BMP", empty_file);
    write_bytes("levels/notes.txt", {'h', 'i', '\n'});
    write_bytes("levels/short-one.blk", {1, 2, 3});
    write_bytes("HERE.BLK", empty_file);
}

const char* const FitMessage = "tamsel-blk can copy the file";
const char* const UsageMessage = "Usage: tamsel [FOLDER | PATH/NAME.BLK]";

const ArgumentCase argument_cases[] = {
    {"--help", {"--help"}, ShowHelp, "", "", "", false},
    {"-h", {"-h"}, ShowHelp, "", "", "", false},
    {"--version", {"--version"}, ShowVersion, "", "", "", false},
    {"-V", {"-V"}, ShowVersion, "", "", "", false},
    {"--help wins over a file", {"levels/Castle.blk", "--help"}, ShowHelp, "", "", "", false},
    {"no argument", {}, StartEditor, "", "", "", true},
    {"a folder", {"levels"}, StartEditor, "levels", "", "", true},
    {"a folder with a slash", {"levels/"}, StartEditor, "levels/", "", "", true},
    {"a file in a folder, lower case", {"levels/Castle.blk"}, StartEditor, "levels", "Castle.blk", "", true},
    {"a file with a blank", {"levels/A B.BLK"}, StartEditor, "levels", "A B.BLK", "", true},
    {"a file in the current folder", {"HERE.BLK"}, StartEditor, "", "HERE.BLK", "", true},
    {"a file after --", {"--", "HERE.BLK"}, StartEditor, "", "HERE.BLK", "", true},
    {"a missing file",
     {"levels/NOSUCH.BLK"},
     RefuseArguments,
     "",
     "",
     "tamsel: levels/NOSUCH.BLK: No such file or directory",
     false},
    {"a file in a missing folder",
     {"nowhere/A.BLK"},
     RefuseArguments,
     "",
     "",
     "tamsel: nowhere/A.BLK: No such file or directory",
     false},
    // A block file of a name the editor cannot type: by its extension or
    // its size; anything else is refused.
    {"a name with a dash", {"levels/castle-2.blk"}, StartEditor, "levels", "", "", true, "castle-2.blk"},
    {"a name of nine characters", {"levels/NINECHARS.BLK"}, StartEditor, "levels", "", "", true, "NINECHARS.BLK"},
    {"an empty name", {"levels/.BLK"}, StartEditor, "levels", "", "", true, ".BLK"},
    {"another extension, a block file's size", {"levels/PIC.BMP"}, StartEditor, "levels", "", "", true, "PIC.BMP"},
    {"a short file named .blk", {"levels/short-one.blk"}, StartEditor, "levels", "", "", true, "short-one.blk"},
    {"another extension and size", {"levels/notes.txt"}, RefuseArguments, "", "", FitMessage, false},
    {"two arguments", {"levels", "HERE.BLK"}, RefuseArguments, "", "", UsageMessage, false},
    {"an unknown long option", {"--colour"}, RefuseArguments, "", "", "tamsel: --colour: unknown option", false},
    {"an unknown short option", {"-x"}, RefuseArguments, "", "", "tamsel: -x: unknown option", false},
    {"a value given to --help", {"--help=all"}, RefuseArguments, "", "", "tamsel: --help=all: unknown option", false},
};

// A writable argv as a program gets it (getopt_long may reorder it).
struct Arguments {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    explicit Arguments(const std::vector<std::string>& given) : strings{"tamsel"} {
        strings.insert(strings.end(), given.begin(), given.end());
        for (auto& s : strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    int count() const { return int(strings.size()); }
};

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs the real program with `arguments` and no display, so that a case
// that wrongly went on to open the window ends with "VGA required" instead.
ProgramRun run_program(const std::vector<std::string>& arguments, const char* input = "/dev/null") {
    Arguments argv(arguments);
    argv.strings[0] = TAMSEL_PROGRAM;
    argv.pointers[0] = argv.strings[0].data();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> environment_strings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 &&
            std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0)
            environment_strings.push_back(*e);
    environment_strings.push_back("SDL_VIDEODRIVER=x11");
    std::vector<char*> environment;
    for (auto& s : environment_strings) environment.push_back(s.data());
    environment.push_back(nullptr);

    ProgramRun run;
    pid_t pid;
    int spawned = posix_spawn(&pid, TAMSEL_PROGRAM, &actions, nullptr, argv.pointers.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << TAMSEL_PROGRAM << ": " << std::strerror(spawned);
        return run;
    }
    int wait_status;
    waitpid(pid, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    auto out = read_bytes("out.txt"), err = read_bytes("err.txt");
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

TEST(CommandLine, EveryCaseOfArguments) {
    TempFolder folder;
    make_case_files();
    for (const auto& c : argument_cases) {
        SCOPED_TRACE(c.what);
        Arguments argv(c.arguments);
        read_command_line(argv.count(), argv.pointers.data());
        ASSERT_EQ(command_line.outcome, c.outcome);
        if (c.outcome == StartEditor) {
            EXPECT_STREQ(command_line.folder, c.folder);
            EXPECT_STREQ(command_line.file, c.file);
            EXPECT_STREQ(command_line.copy_of, c.copy_of);
        }
        if (c.outcome == RefuseArguments) {
            std::string message = command_line.message;
            EXPECT_NE(message.find(c.message_part), std::string::npos) << "message: " << message;
            EXPECT_EQ(message.back(), '\n');
        }
        if (c.starts_window) continue;

        ProgramRun run = run_program(c.arguments);
        switch (c.outcome) {
        case ShowHelp:
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, HelpText);
            EXPECT_EQ(run.err, "");
            break;
        case ShowVersion:
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, std::string("tamsel ") + TAMSEL_VERSION + "\n");
            EXPECT_EQ(run.err, "");
            break;
        default:
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "") << "nothing on standard output";
            EXPECT_EQ(run.err, command_line.message);
            break;
        }
    }
}

TEST(CommandLine, AFolderThatCannotBeEnteredIsRefusedBeforeTheWindow) {
    if (geteuid() == 0) GTEST_SKIP() << "root enters every folder";
    TempFolder folder;
    std::filesystem::create_directory("closed");
    std::filesystem::permissions("closed", std::filesystem::perms::none);
    ProgramRun run = run_program({"closed"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tamsel: closed: Permission denied\n");
}

// A block file of a name the editor cannot type, with no desktop to show a
// message box on: the question on standard error, the answer from standard
// input; the copy made and opened (here: the window then fails, status 1),
// or nothing written and status 2.
TEST(CommandLine, AnUntypableNameIsOfferedAsACopyAnsweredOnStandardInput) {
    TempFolder folder;
    std::filesystem::create_directory("levels");
    std::vector<uint8_t> bytes(BlockFileSize, 0);
    bytes[77] = 9;
    write_bytes("levels/forest-old.blk", bytes);
    write_bytes("levels/forest-old.BRD", std::vector<uint8_t>(110, '.'));
    struct Case {
        const char* what;
        const char* answer; // standard input
        bool copied;
    } cases[] = {
        {"Cancel", "2\n", false},           {"no answer", "", false},  {"another answer", "yes\n", false},
        {"a number too big", "3\n", false}, {"the copy", "1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("answer.txt", std::vector<uint8_t>(c.answer, c.answer + std::strlen(c.answer)));
        ProgramRun run = run_program({"levels/forest-old.blk"}, "answer.txt");
        EXPECT_NE(run.err.find("forest-old.blk: the editor cannot use this name"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("  1: Open a copy as FORESTOL.BLK\n  2: Cancel\n"), std::string::npos) << run.err;
        EXPECT_EQ(read_bytes("levels/forest-old.blk"), bytes) << "the original as it was";
        if (c.copied) {
            EXPECT_EQ(run.status, 1) << "the copy is opened: no display here" << run.err;
            EXPECT_NE(run.err.find("no window could be opened"), std::string::npos) << run.err;
            EXPECT_EQ(read_bytes("levels/FORESTOL.BLK"), bytes);
            EXPECT_EQ(read_bytes("levels/FORESTOL.BRD"), std::vector<uint8_t>(110, '.')) << "the board along";
        } else {
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_FALSE(std::filesystem::exists("levels/FORESTOL.BLK"));
            EXPECT_EQ(run.err.find("no window could be opened"), std::string::npos) << run.err;
        }
    }
    // A second copy does not take the first one's name.
    ProgramRun again = run_program({"levels/forest-old.blk"}, "answer.txt");
    EXPECT_NE(again.err.find("Open a copy as FORESTO1.BLK"), std::string::npos) << again.err;
    EXPECT_TRUE(std::filesystem::exists("levels/FORESTO1.BLK"));
}

// After init_screen, as run_editor does it with the file of the command line.
class LoadAtStartUp : public StartedEditor {
protected:
    TempFolder folder;
};

TEST_F(LoadAtStartUp, TheFileIsLoadedAndNamedInCapitals) {
    std::vector<uint8_t> bytes(BlockFileSize, 0);
    bytes[0 * 1800 + 3 * 60 + 4 * 2] = 5; // block 0, column 3, row 4
    for (int i = 0; i < 16; ++i) {
        bytes[14400 + 6 * i] = uint8_t(i);
        bytes[14400 + 6 * i + 2] = uint8_t(i + 1);
        bytes[14400 + 6 * i + 4] = uint8_t(i + 2);
    }
    write_bytes("Ld7.blk", bytes);
    load_named_file("Ld7.blk");

    EXPECT_EQ(text_at(5, 63, 14), "[LD7.BLK     ]");
    EXPECT_STREQ(editor.file_name, "LD7.BLK");
    EXPECT_STREQ(editor.name_entry, "LD7");
    EXPECT_EQ(block_cell(0, 3, 4), 5);
    EXPECT_TRUE(area_is(31, 41, 39, 49, 5)) << "the grid shows the loaded cell";
    EXPECT_EQ(pixel(311 + 3, 31 + 4), 5) << "thumbnail 0";
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(surface.levels[i][0], i) << "entry " << i;
        EXPECT_EQ(surface.levels[i][2], i + 2) << "entry " << i;
    }
    EXPECT_EQ(text_at(20, 25, 2), " 0") << "red level of entry 0";
    EXPECT_EQ(text_at(22, 25, 2), " 2") << "blue level of entry 0";
    EXPECT_TRUE(area_is(301, 283, 619, 350, 0)) << "the prompt area stays empty";
    EXPECT_TRUE(pointer_visible());
    EXPECT_EQ(editor.pointer_shown, 1);
}

TEST_F(LoadAtStartUp, AFileThatCannotBeOpenedShowsTheMessageAsLoadFileDoes) {
    // A folder where the file should be: it exists, but is no block file.
    std::filesystem::create_directory("a b.blk");
    load_named_file("a b.blk");
    EXPECT_EQ(text_at(19, 45, 23), "A B.BLK - Not Avaliable");
    EXPECT_EQ(text_at(5, 50, 26), "Current File:[           ]") << "FileField unchanged";
    EXPECT_TRUE(pointer_visible());
}

} // namespace
