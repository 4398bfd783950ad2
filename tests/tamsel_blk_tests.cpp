// tamsel-blk as a whole process: exit statuses, one-line messages, standard
// input and output, files kept on errors, and pictures saved again by
// ImageMagick coming back exactly.
#include "tests/temp_folder.h"
#include <chrono>
#include <filesystem>
#include <fstream>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "blocks/board.h"
#include "blocks/palette_work.h"
#include "blocks/store.h"
#include "devices/colour_levels.h"
#include "files/block_image.h"
#include "pictures/block_png.h"
#include "pictures/block_sheet.h"
#include "tamsel-blk/command_line.h"
#include "tests/allocation_hook.h"

#include <png.h>
#include <zlib.h>

// Runs the command-line program as a child process and compares its exit status, its two output
// streams and the files it leaves with values computed here. Helpers start the child with chosen
// input, environment and output, or on a pseudo-terminal, and hand back a Finished; block files
// are built and encoded in memory, saved, and compared byte for byte with what the program writes.
// Tests share the current folder with the children, so file names are relative and a helper
// removes its own capture files before it returns. One group instead calls the program's entry
// function inside the test process, so that a chosen memory allocation can be made to fail.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Result of one run. The streams are kept as strings but may hold binary data, such as a whole PNG
// or block file, so compare them by length and content and not as C strings.
struct Finished {
    // The exit code of a normal end, 128 plus the signal number when a signal ended the process
    // (signal 11 gives 139), or -1 when it could not be started. The tests expect 0, 1 or 2, so a
    // crash cannot pass for an answer.
    int status;
    std::string out, err;
};

std::string text_of(const std::string& name) {
    // Built from the byte range and not from a C string, so zero bytes inside a picture or block
    // file survive.
    std::vector<uint8_t> bytes = read_bytes(name);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `program` with `args`, standard input from `input` (a file name, or
// none), in the current folder; `environment` entries are added. Standard
// output goes to `output` (a file that is read back, or a device).
Finished run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
                     const std::vector<std::string>& environment = {}, const std::string& output = ".stdout") {
    // The list of file actions is carried out in the child before the program starts, so the
    // test's own descriptors 0, 1 and 2 stay as they are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input named, the child reads from /dev/null and meets the end at once; otherwise it
    // would inherit the test's standard input and could wait on a keyboard.
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, ".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawnp wants an array of non-const pointers that ends in a null pointer. The pointers
    // refer to the strings of `program` and `args`, which live until this function returns.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The added entries stand before the inherited ones. Where a name occurs twice, getenv in the
    // usual C libraries finds the first, so a test's XDG_STATE_HOME or HOME wins over the one of
    // the person running the tests.
    std::vector<std::string> env_text = environment;
    for (char** e = environ; *e; ++e) {
        // These two would make the output depend on the terminal the tests are started from. The
        // lengths 9 and 8 take in the '=', so a longer name with the same beginning is kept. A
        // value given through `environment` is already in the list and is not dropped.
        if (std::strncmp(*e, "NO_COLOR=", 9) == 0 || std::strncmp(*e, "COLUMNS=", 8) == 0) continue;
        env_text.push_back(*e);
    }
    std::vector<char*> env;
    // The pointers are taken in a second pass, when env_text has stopped growing. Growing may move
    // the strings, and a short string keeps its text inside the object, so a pointer taken earlier
    // would dangle.
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid;
    // The variant with p searches PATH for a name without a slash, which is how "git" is found; a
    // name with a slash is run as given.
    int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // No child exists in this case, so there is nothing to wait for.
    if (spawned != 0) return {-1, "", "cannot start " + program};
    int status = 0;
    waitpid(pid, &status, 0);
    // The streams are read after waitpid, when the child has ended and its output is whole.
    Finished run = {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text_of(".stdout"),
                    text_of(".stderr")};
    // Just the two capture files are removed, so that tests which list the folder see what the
    // program left there. An `output` of another name stays: the memory test makes PAL.gpl in this
    // way.
    std::remove(".stdout");
    std::remove(".stderr");
    return run;
}

Finished blk(const std::vector<std::string>& args, const std::string& input = "",
             const std::vector<std::string>& environment = {}, const std::string& output = ".stdout") {
    return run_program(TAMSEL_BLK_PROGRAM, args, input, environment, output);
}

// Runs tamsel-blk with standard output on a terminal of `columns` columns
// and only `environment`; returns what the terminal received.
Finished blk_on_terminal(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         int columns = 80) {
    // This is the controlling side of a pseudo-terminal, from which the test reads. O_NOCTTY keeps
    // it from becoming the test's own controlling terminal. The other side can be opened once
    // grantpt and unlockpt have succeeded.
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return {-1, "", "no terminal"};
    // The size is set before the child starts, so the width is in place the first time the program
    // asks for it.
    struct winsize size = {};
    size.ws_row = 50;
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(terminal, TIOCSWINSZ, &size);
    // ptsname may return a pointer to static storage, so the name is copied at once.
    std::string side = ptsname(terminal);
    // Standard output is the terminal; standard error goes to a file.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 has no action here, so the child shares the test's standard input; the commands
    // run this way read a named file.
    posix_spawn_file_actions_addopen(&actions, 1, side.c_str(), O_WRONLY | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, ".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = TAMSEL_BLK_PROGRAM;
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Unlike run_program, nothing is inherited: a test that passes just TERM=xterm gives the
    // program neither NO_COLOR nor COLUMNS, and what it draws follows from the terminal and that
    // one variable.
    std::vector<std::string> env_text = environment;
    std::vector<char*> env;
    // Taken after the copy is complete, for the same reason as in run_program: the strings must
    // not move afterwards.
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(terminal);
        return {-1, "", "cannot start " + program};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The terminal's other side still holds what was written.
    std::string out;
    // Without this the last read could wait for more output after the child has gone.
    // Non-blocking, read returns 0 or -1 when nothing is left, and the loop stops.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    close(terminal);
    // The terminal turns line feeds into CR LF on the way, so `out` has "\r\n" where the program
    // wrote "\n". Callers allow for that.
    Finished run = {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out, text_of(".stderr")};
    std::remove(".stderr");
    return run;
}

// ImageMagick's convert, or empty when it is not installed. Debian names the
// real program convert-im6.q16; "convert" is the usual name elsewhere.
std::string image_magick() {
    // The name is the outer loop and the folder the inner one: convert-im6.q16 in the last folder
    // of PATH is preferred to magick in the first.
    for (const char* name : {"convert-im6.q16", "magick", "convert"}) {
        std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin";
        // Walks the pieces between colons. For "/a:/b", of length 5, start is 0, then 3, then 6,
        // and 6 ends the loop. The comparison is <= so that an empty last piece is still looked
        // at.
        for (size_t start = 0; start <= path.size();) {
            size_t end = path.find(':', start);
            if (end == std::string::npos) end = path.size();
            std::string candidate = path.substr(start, end - start) + "/" + name;
            // X_OK asks whether this user may run the file, so a file of that name without the
            // permission is passed over.
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return "";
}

// A block file in memory, used both to make input files and to work out what the program should
// have written. A new one has zero in its cells and the start-up palette. One test fills it as
// {bank, palette}, so the order of the two fields matters.
struct BlockFileImage {
    BlockBank bank = {};
    Palette colours = default_palette;
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> image(BlockFileSize);
        // Values out of range are encoded as they stand: tests put 16, -2, 300 or 64 into an image
        // and expect the program to find those numbers in the saved file.
        encode_block_image(bank, colours, image.data());
        return image;
    }
    void save(const std::string& name) const { write_bytes(name, bytes()); }
};

// A file that uses every entry, in a palette of its own.
BlockFileImage sample_file() {
    BlockFileImage f;
    // Cells are stored column by column, so column c, row r is at 30 * c + r. Block index 2,
    // column 4, row 11 gets 6 + 1 + 2 = 9. The steps of 3 columns and 5 rows make a picture whose
    // turned, mirrored or shifted copy would differ, and the term b * 3 gives neighbouring blocks
    // different contents.
    for (int b = 0; b < BlocksInBank; ++b)
        for (int c = 0; c < BlockSide; ++c)
            for (int r = 0; r < BlockSide; ++r)
                f.bank.blocks[b].cells[BlockSide * c + r] = int16_t((b * 3 + c / 3 + r / 5) % 16);
    // Entry 5 is 20, 43, 55. The levels stay within 0 to 63, and red differs from entry to entry,
    // so a colour belongs to just one entry. Import can then find the number of a cell again from
    // its colour alone.
    for (int i = 0; i < PaletteEntries; ++i)
        f.colours.entries[i] = {int16_t(4 * i), int16_t(63 - 4 * i), int16_t((20 + 7 * i) % 64)};
    return f;
}

// True when the text begins with the program's name and `start`, and its first line end is also
// its last character. A second line, a missing line end or empty text makes it false. With an
// empty `start` just the form is checked.
bool one_message_line(const std::string& err, const std::string& start) {
    return err.rfind("tamsel-blk: " + start, 0) == 0 && err.find('\n') == err.size() - 1;
}

// GoogleTest makes a new fixture object for each test, so each has its own folder and the file
// names used in one do not meet those of another.
class TamselBlk : public ::testing::Test {
protected:
    TempFolder folder;
};

} // namespace

// Makes one file for each kind of damage and runs info on it. Status 0 means a clean file, 1 a
// file that was read but is not clean, and 2 one that could not be read or a command that was not
// understood. The report of 0 and 1 goes to standard output, the message of 2 to standard error.
TEST_F(TamselBlk, InfoExitStatusSaysWhetherTheFileIsClean) {
    BlockFileImage clean = sample_file();
    clean.save("CLEAN.BLK");
    std::vector<uint8_t> bytes = clean.bytes();
    // A whole file is 14496 bytes: 8 blocks of 900 cells of two bytes make 14400, and 16 entries
    // of three two-byte levels make 96. Cutting at 14400 leaves the blocks whole and takes away
    // the palette.
    write_bytes("SHORT.BLK", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14400));
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    write_bytes("LONG.BLK", longer);
    BlockFileImage odd_cell = clean;
    // In the report blocks count from 1, but columns and rows from 0: index 1 at column 3, row 4
    // is named "block 2 column 3 row 4", and index 7, cell 0 is "block 8 column 0 row 0". One
    // value lies just above the range and one below it.
    odd_cell.bank.blocks[1].cells[BlockSide * 3 + 4] = 16;
    odd_cell.bank.blocks[7].cells[0] = -2;
    odd_cell.save("CELL.BLK");
    BlockFileImage odd_level = clean;
    // 64 is the first level past the range of 0 to 63. Palette entries are counted from 0 in the
    // report, so this is entry 5 there too.
    odd_level.colours.entries[5].green = 64;
    odd_level.save("LEVEL.BLK");
    write_bytes("EMPTY.BLK", {});
    // A folder can be opened for reading but not read as a file; the program must answer with its
    // own words for it.
    mkdir("FOLDER.BLK", 0755);

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says; // in standard output for 0 and 1, standard error for 2
    } cases[] = {
        {{"info", "CLEAN.BLK"}, 0, "CLEAN.BLK: 14496 bytes, a clean block file"},
        {{"info", "SHORT.BLK"}, 1, "14400 bytes, 96 short of a block file"},
        {{"info", "EMPTY.BLK"}, 1, "0 bytes, 14496 short"},
        {{"info", "LONG.BLK"}, 1, "14497 bytes, 1 more than a block file"},
        {{"info", "CELL.BLK"}, 1, "Cells outside 0-15: 2, block 2 column 3 row 4 (16); block 8 column 0 row 0 (-2)"},
        {{"info", "LEVEL.BLK"}, 1, "Levels outside 0-63: 1, entry 5 green (64)"},
        {{"info", "MISSING.BLK"}, 2, "tamsel-blk: MISSING.BLK: No such file or directory"},
        {{"info", "FOLDER.BLK"}, 2, "tamsel-blk: FOLDER.BLK: is a folder"},
        {{"info"}, 2, "tamsel-blk: info: FILE.BLK is required"},
        {{"info", "CLEAN.BLK", "--colour"}, 2, "tamsel-blk: info: "},
        {{}, 2, "tamsel-blk: "},
    };
    for (const Case& c : cases) {
        Finished run = blk(c.args);
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_EQ(run.status, c.status) << joined << "\n" << run.out << run.err;
        const std::string& text = c.status == 2 ? run.err : run.out;
        // Looked for anywhere in the text, since info prints more than this one fact.
        EXPECT_NE(text.find(c.says), std::string::npos) << joined << "\n" << text;
        if (c.status == 2) {
            // When the status is 2, the whole of standard error must be a single line, whatever
            // the wording.
            EXPECT_TRUE(one_message_line(run.err, "")) << run.err;
        }
    }
}

// The blocks are almost empty, so the lists in the JSON are short enough to be written out here. A
// cell of 300 makes the file not clean, which gives status 1 although the JSON is complete.
TEST_F(TamselBlk, InfoTellsBlocksColoursAndPaletteAsJson) {
    BlockFileImage f;
    f.bank.blocks[2].cells[10] = 4;
    f.bank.blocks[2].cells[11] = 9;
    f.bank.blocks[6].cells[0] = 300;
    f.save("A.BLK");
    Finished run = blk({"info", "A.BLK", "--json"});
    EXPECT_EQ(run.status, 1);
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, and
    // the test can show what was printed instead of ending in an exception.
    nlohmann::json info = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(info.is_discarded()) << run.out;
    EXPECT_EQ(info["length"], 14496);
    EXPECT_EQ(info["clean"], false);
    EXPECT_EQ(info["blocks"][0]["empty"], true);
    EXPECT_EQ(info["blocks"][2]["empty"], false);
    // The distinct colours of the block in rising order; 0 is among them because the other 898
    // cells hold it.
    EXPECT_EQ(info["blocks"][2]["colours"], nlohmann::json({0, 4, 9}));
    // Levels of 0 to 63 become 0 to 255 in "rgb": 45 x 255 / 63 is 182, or b6, and 25 gives 101,
    // or 65.
    EXPECT_EQ(info["palette"][6]["levels"], nlohmann::json({45, 25, 0}));
    EXPECT_EQ(info["palette"][6]["rgb"], "#b66500");
    EXPECT_EQ(info["cells_out_of_range"]["count"], 1);
    // The block number counts from 1 here as well, so index 6 is reported as 7, while the "blocks"
    // array above is indexed from 0.
    EXPECT_EQ(info["cells_out_of_range"]["first"][0],
              nlohmann::json({{"block", 7}, {"column", 0}, {"row", 0}, {"value", 300}}));
    EXPECT_EQ(info["levels_out_of_range"]["count"], 0);
}

// Import is told nothing of the scale, layout or gap that export used and has to find them from
// the picture. It is not given a palette either, and since the sample's is not the start-up one,
// equal bytes show that the palette travels inside the PNG.
TEST_F(TamselBlk, ExportThenImportGivesTheSameBytes) {
    BlockFileImage f = sample_file();
    f.save("A.BLK");
    struct Case {
        std::vector<std::string> export_options;
    } cases[] = {{{}},
                 {{"--scale", "4"}},
                 {{"--layout", "grid", "--gap", "3", "--scale", "2"}},
                 {{"--layout", "column", "--gap", "64"}}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"export", "A.BLK", "-o", "A.png"};
        args.insert(args.end(), c.export_options.begin(), c.export_options.end());
        Finished out = blk(args);
        // An ASSERT ends the test here, as B.BLK from an earlier round could otherwise be compared
        // in place of a new one.
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.err, "");
        Finished in = blk({"import", "A.png", "-o", "B.BLK"});
        ASSERT_EQ(in.status, 0) << in.err;
        EXPECT_EQ(read_bytes("B.BLK"), f.bytes()) << args.back();
    }
    // The default sheet is 240 x 30, and standard output and input work.
    Finished out = blk({"export", "-", "-o", "-"}, "A.BLK");
    ASSERT_EQ(out.status, 0) << out.err;
    write_bytes("S.png", std::vector<uint8_t>(out.out.begin(), out.out.end()));
    FILE* png = std::fopen("S.png", "rb");
    PngPicture picture;
    std::string error;
    ASSERT_TRUE(read_png(png, DefaultPngLimits, picture, error)) << error;
    std::fclose(png);
    EXPECT_EQ(picture.width, 240u);
    EXPECT_EQ(picture.height, 30u);
    Finished in = blk({"import", "-", "-o", "-"}, "S.png");
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(std::vector<uint8_t>(in.out.begin(), in.out.end()), f.bytes());
}

// Takes one block out of a file and puts it into a different place of another file. Once the
// picture's colour is missing from the target palette and nothing may be written; then the
// picture's palette is taken over.
TEST_F(TamselBlk, ImportIntoReplacesOnlyTheImportedBlocks) {
    BlockFileImage base = sample_file();
    base.save("BASE.BLK");
    BlockFileImage other; // default palette
    // Index 3 is block 4 of the command line. The other blocks of this file stay empty.
    for (int16_t& cell : other.bank.blocks[3].cells) cell = 12;
    other.save("OTHER.BLK");
    // At scale 3 the picture is 90 x 90 pixels, yet the refusal below speaks of 900 cells: colours
    // are counted for cells, not for pixels.
    ASSERT_EQ(blk({"export", "OTHER.BLK", "--block", "4", "--scale", "3", "-o", "b4.png"}).status, 0);
    // The picture's colour (entry 12 of the default palette) is not in BASE's palette.
    Finished refused = blk({"import", "b4.png", "--into", "BASE.BLK", "--block", "2", "-o", "NEW.BLK"});
    // Status 1: the picture could be read, but its content does not fit the target.
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(one_message_line(refused.err,
                                 "b4.png: 900 cells have a colour that is not in the palette, the first at "
                                 "block 2, column 0, row 0: #ff0000"))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists("NEW.BLK"));

    // With --palette image the palette of the whole file is replaced, not just the colours of the
    // imported block.
    Finished in = blk(
        {"import", "b4.png", "--into", "BASE.BLK", "--block", "2", "--palette", "image", "-o", "NEW.BLK"});
    ASSERT_EQ(in.status, 0) << in.err;
    // Blocks other than index 1 keep their cell numbers. They now refer to the new palette, so
    // they are the same bytes but another picture.
    BlockFileImage expected = base;
    for (int i = 0; i < PaletteEntries; ++i) expected.colours.entries[i] = default_palette.entries[i];
    for (int16_t& cell : expected.bank.blocks[1].cells) cell = 12;
    EXPECT_EQ(read_bytes("NEW.BLK"), expected.bytes());
}

// Runs three imports that must fail onto an existing file. Status 2 means that the input is no PNG
// that can be read, status 1 that the picture is readable but has the wrong size. The old bytes
// are compared once at the end, so damage by one of the three would show.
TEST_F(TamselBlk, AFailedImportLeavesTheOldFileAndNothingElse) {
    BlockFileImage f = sample_file();
    f.save("OUT.BLK");
    std::vector<uint8_t> before = read_bytes("OUT.BLK");
    write_bytes("junk.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    Finished junk = blk({"import", "junk.png", "-o", "OUT.BLK"});
    EXPECT_EQ(junk.status, 2);
    EXPECT_TRUE(one_message_line(junk.err, "junk.png: not a PNG picture that can be read")) << junk.err;

    // A picture one pixel too wide for a sheet.
    std::vector<uint8_t> pixels(241 * 30, 0);
    const PngColour black = {0, 0, 0};
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(write_indexed_png(pixels.data(), 241, 30, &black, 1, 8, png, error));
    write_bytes("wide.png", png);
    Finished wide = blk({"import", "wide.png", "-o", "OUT.BLK"});
    EXPECT_EQ(wide.status, 1);
    EXPECT_TRUE(one_message_line(wide.err,
                                 "wide.png: the picture is 241 x 30, which is not the size of a sheet; sizes "
                                 "near it: one block 240 x 240 or 270 x 270, a row 240 x 30"))
        << wide.err;

    // Input and output are the same file here, so opening the output for writing before the input
    // has been checked would destroy it.
    Finished not_png = blk({"import", "OUT.BLK", "-o", "OUT.BLK"}); // a block file is no PNG
    EXPECT_EQ(not_png.status, 2);
    EXPECT_EQ(read_bytes("OUT.BLK"), before);
    // The list is compared whole, which also catches a temporary file left behind. Names are in
    // byte order, with capitals before small letters.
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"OUT.BLK", "junk.png", "wide.png"}));
}

// Prints the palette in each text form and reads it back into a file that has the same blocks but
// the start-up palette. The result equals A.BLK just when the 16 entries have survived the form
// without a level being off by one.
TEST_F(TamselBlk, PaletteFormatsRoundTripThroughSet) {
    BlockFileImage f = sample_file();
    f.save("A.BLK");
    for (const char* format : {"gpl", "pal", "hex", "json", "txt"}) {
        Finished out = blk({"palette", "A.BLK", "--format", format});
        ASSERT_EQ(out.status, 0) << out.err;
        // The name says nothing of the form, and the same p.txt is used for the five, so --set has
        // to tell them apart by content.
        write_bytes("p.txt", std::vector<uint8_t>(out.out.begin(), out.out.end()));
        BlockFileImage blank; // the blocks of A.BLK, the default palette
        blank.bank = f.bank;
        blank.save("B.BLK");
        Finished set = blk({"palette", "B.BLK", "--set", "p.txt", "-o", "C.BLK"});
        ASSERT_EQ(set.status, 0) << format << ": " << set.err;
        EXPECT_EQ(read_bytes("C.BLK"), f.bytes()) << format;
    }
    // A shorter palette fills the first entries and keeps the rest.
    write_bytes("short.hex", {'#', '0', '0', '0', '0', '0', '0', '\n'});
    Finished shorter = blk({"palette", "A.BLK", "--set", "short.hex", "-o", "C.BLK"});
    EXPECT_EQ(shorter.status, 0);
    EXPECT_TRUE(one_message_line(shorter.err,
                                 "short.hex: note: the palette has 1 colour; entries 1-15 keep those of "
                                 "A.BLK"))
        << shorter.err;
    BlockFileImage expected = f;
    expected.colours.entries[0] = {0, 0, 0};
    EXPECT_EQ(read_bytes("C.BLK"), expected.bytes());
    // Without --set the command prints the palette, and an output file for a changed block file
    // makes no sense; this is a usage error.
    EXPECT_EQ(blk({"palette", "A.BLK", "-o", "C.BLK"}).status, 2) << "-o needs --set";
}

// Standard output is a file here, so show must use characters for the colours and send no escape
// codes, with or without NO_COLOR. COLUMNS takes the place of a terminal's width.
TEST_F(TamselBlk, ShowDrawsPlainShadesWhenNotOnATerminal) {
    BlockFileImage f;
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            // Three upright stripes of ten columns, in colours 15, 8 and 0. The second block
            // differs in its top row alone, so swapped rows and columns would show in either
            // block.
            f.bank.blocks[0].cells[BlockSide * c + r] = c < 10 ? 15 : c < 20 ? 8 : 0;
            f.bank.blocks[1].cells[BlockSide * c + r] = r == 0 ? 99 : 1; // 99 shows as colour 15
        }
    f.save("A.BLK");
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{"COLUMNS=80"}, std::vector<std::string>{"COLUMNS=80", "NO_COLOR=1"}}) {
        Finished run = blk({"show", "A.BLK"}, "", environment);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
        std::vector<std::string> lines;
        std::istringstream in(run.out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Two blocks side by side in 80 columns: four groups of a label and 30 lines.
        ASSERT_EQ(lines.size(), 4u * 31);
        EXPECT_EQ(lines[0].rfind("Block 1", 0), 0u);
        // The first block takes 30 characters and two spaces follow, so the second begins at 32.
        EXPECT_EQ(lines[0].find("Block 2"), 32u);
        EXPECT_EQ(lines[31].rfind("Block 3", 0), 0u);
        std::string white(10, '@'), grey(10, '='), black(10, ' '), blue(30, '.');
        EXPECT_EQ(lines[1], white + grey + black + "  " + std::string(30, '@'));
        EXPECT_EQ(lines[2], white + grey + black + "  " + blue);
    }
    Finished one = blk({"show", "A.BLK", "--block", "2"});
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.out.rfind("Block 2\n" + std::string(30, '@') + "\n", 0), 0u) << one.out.substr(0, 80);
}

// A cell of 20 has no colour, so export puts 15 in its place, says so on standard error and still
// ends with status 0. Such a file does not come back unchanged.
TEST_F(TamselBlk, ExportWarnsOfCellsOutsideTheColours) {
    BlockFileImage f;
    f.bank.blocks[0].cells[0] = 20;
    f.save("A.BLK");
    Finished run = blk({"export", "A.BLK", "-o", "A.png"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(one_message_line(run.err, "A.BLK: warning: 1 cells outside 0-15 are exported as colour 15")) << run.err;
    Finished back = blk({"import", "A.png", "-o", "B.BLK"});
    ASSERT_EQ(back.status, 0) << back.err;
    // The file begins with cell 0 of the first block, low byte first, so byte 0 is the value the
    // cell now has.
    EXPECT_EQ(read_bytes("B.BLK")[0], 15);
}

// Help goes to standard output with status 0. Both the usage line with the command's own name and
// the section on exit statuses are looked for.
TEST_F(TamselBlk, EveryCommandHasHelp) {
    for (const char* command : {"info", "export", "import", "palette", "show", "board"}) {
        Finished run = blk({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find(std::string("Usage: tamsel-blk ") + command), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Exit status: 0"), std::string::npos) << run.out;
    }
}

// Pictures saved again by another program: RGB, 16-bit, grey, interlaced,
// with alpha, and indexed with the palette in another order.
TEST_F(TamselBlk, PicturesSavedByImageMagickComeBackExactly) {
    std::string convert = image_magick();
    if (convert.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    BlockFileImage f = sample_file();
    f.save("A.BLK");
    // Scale, grid and gap are used together, so the pictures that ImageMagick writes also put the
    // search for the sheet's form to the test.
    ASSERT_EQ(blk({"export", "A.BLK", "-o", "A.png", "--scale", "2", "--layout", "grid", "--gap", "1"}).status, 0);
    // The prefix before the file name chooses the kind of PNG that ImageMagick writes, whatever
    // the name's ending.
    struct Case {
        std::vector<std::string> convert_args;
        const char* what;
    } cases[] = {
        {{"A.png", "PNG24:B.png"}, "RGB"},
        {{"A.png", "-depth", "16", "PNG48:B.png"}, "16-bit RGB"},
        {{"A.png", "-interlace", "PNG", "PNG32:B.png"}, "interlaced RGBA"},
        {{"A.png", "PNG8:B.png"}, "indexed, ImageMagick's palette order"},
    };
    for (const Case& c : cases) {
        Finished converted = run_program(convert, c.convert_args);
        ASSERT_EQ(converted.status, 0) << c.what << ": " << converted.err;
        // An RGB picture carries no palette, so --into supplies the one by which colours become
        // entry numbers again. For the indexed picture the numbers may have another order, and the
        // colours have to decide there too.
        Finished in = blk({"import", "B.png", "--into", "A.BLK", "-o", "C.BLK"});
        ASSERT_EQ(in.status, 0) << c.what << ": " << in.err;
        EXPECT_EQ(read_bytes("C.BLK"), f.bytes()) << c.what;
    }

    // A grey picture: a file whose palette is all greys.
    BlockFileImage grey = f;
    // Entry i has the level 4 x i in the three parts, so the 16 greys differ and a grey picture
    // still tells the entries apart.
    for (int i = 0; i < PaletteEntries; ++i) grey.colours.entries[i] = {int16_t(4 * i), int16_t(4 * i), int16_t(4 * i)};
    grey.save("G.BLK");
    ASSERT_EQ(blk({"export", "G.BLK", "-o", "G.png"}).status, 0);
    for (const char* depth : {"8", "16"}) {
        // PNG colour type 0 is greyscale without a palette; the picture then holds one value for
        // each pixel, of 8 or 16 bits.
        ASSERT_EQ(run_program(convert, {"G.png", "-colorspace", "Gray", "-depth", depth, "-define", "png:color-type=0",
                                        "PNG:H.png"})
                      .status,
                  0);
        Finished in = blk({"import", "H.png", "--into", "G.BLK", "-o", "C.BLK"});
        ASSERT_EQ(in.status, 0) << depth << "-bit grey: " << in.err;
        EXPECT_EQ(read_bytes("C.BLK"), grey.bytes()) << depth << "-bit grey";
    }
}

// Does without ImageMagick what its indexed case does there: a sheet with the right colours under
// other index numbers. An import that copied the indices would give wrong cells.
TEST_F(TamselBlk, AReorderedPaletteImportsExactly) {
    BlockFileImage f = sample_file();
    f.save("A.BLK");
    // The sheet written again with its palette in reverse order.
    SheetShape shape = {BlocksInBank, SheetLayout::Row, 1, 0};
    std::vector<uint8_t> pixels(240 * 30);
    draw_sheet(f.bank, shape, 0, pixels.data());
    PngColour reversed[PaletteEntries];
    // The palette and the pixels are turned round together, so the picture looks as before: a cell
    // of 3 becomes pixel 12, and reversed[12] is entry 3.
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = f.colours.entries[15 - i];
        reversed[i] = {eight_bit_value(e.red), eight_bit_value(e.green), eight_bit_value(e.blue)};
    }
    for (uint8_t& p : pixels) p = uint8_t(15 - p);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(write_indexed_png(pixels.data(), 240, 30, reversed, PaletteEntries, 8, png, error));
    write_bytes("R.png", png);
    Finished in = blk({"import", "R.png", "--into", "A.BLK", "-o", "B.BLK"});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_EQ(read_bytes("B.BLK"), f.bytes());
}

// On a terminal one character shows two cells, the upper one in the foreground colour and the
// lower one in the background colour. Rows alternate between two colours, so each character has
// the same pair.
TEST_F(TamselBlk, ShowDrawsHalfBlocksInColourOnATerminal) {
    BlockFileImage f;
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) f.bank.blocks[2].cells[BlockSide * c + r] = r % 2 ? 4 : 14;
    f.save("A.BLK");
    Finished run = blk_on_terminal({"show", "A.BLK", "--block", "3"}, {"TERM=xterm"});
    const std::string& out = run.out;
    EXPECT_EQ(run.status, 0) << run.err;
    // Yellow (entry 14) above, red (entry 4) below, in every character.
    EXPECT_EQ(out.rfind("Block 3\r\n\x1b[38;2;255;255;0m\x1b[48;2;182;0;0m\u2580\u2580", 0), 0u) << out.substr(0, 60);
    size_t halves = 0;
    // The character takes three bytes in UTF-8, so the search goes on three bytes further. 30 rows
    // in pairs give 15 lines of 30 characters.
    for (size_t at = 0; (at = out.find("\u2580", at)) != std::string::npos; at += 3) ++halves;
    EXPECT_EQ(halves, 15u * 30);
    // The reset code must be sent, or the user's prompt would keep the last colours.
    EXPECT_NE(out.find("\x1b[0m"), std::string::npos);
}

// The paths fail for reasons outside the data: a missing folder, or a folder where a plain file
// belongs. The folder is listed at the end, so a half-made picture or a temporary file would show.
TEST_F(TamselBlk, OutputsThatCannotBeMadeWriteNothing) {
    BlockFileImage f;
    f.save("A.BLK");
    mkdir("FOLDER.png", 0755);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"export", "A.BLK", "-o", "no-such-folder/A.png"},
         2,
         "no-such-folder/A.png: cannot be saved: No such file or directory"},
        {{"export", "A.BLK", "-o", "FOLDER.png"}, 2, "FOLDER.png: cannot be saved: it is not a plain file"},
        {{"palette", "A.BLK", "--set", "FOLDER.png", "-o", "B.BLK"}, 2, "FOLDER.png: is a folder"},
    };
    for (const Case& c : cases) {
        Finished run = blk(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[3];
        EXPECT_TRUE(one_message_line(run.err, c.says)) << run.err;
    }
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"A.BLK", "FOLDER.png"}));
}

// Copy repairs what it can and warns, still with status 0; a missing source gives status 2 and no
// file. Several names differ just in the case of their letters and are used as two separate files,
// so the folder must be on a file system that keeps them apart.
TEST_F(TamselBlk, CopyWritesTheFileAsTheEditorReadsAndSavesIt) {
    BlockFileImage clean = sample_file();
    clean.save("forest tiles.blk");
    std::vector<uint8_t> bytes = clean.bytes();
    write_bytes("short.blk", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14400));
    BlockFileImage odd_level = clean;
    odd_level.colours.entries[5].green = 64;
    odd_level.save("level.blk");

    // What the editor would save after loading each file right after start-up.
    BlockFileImage short_read = clean;
    short_read.colours = default_palette;
    BlockFileImage level_read = clean;
    level_read.colours.entries[5].green = 63;

    struct Case {
        const char* from;
        const char* to;
        int status;
        const BlockFileImage* written; // nullptr: nothing written
        const char* warns;             // in standard error; empty: no message
    } cases[] = {
        {"forest tiles.blk", "FOREST.BLK", 0, &clean, ""},
        {"short.blk", "SHORT.BLK", 0, &short_read, "short.blk: warning: 14400 bytes, not 14496"},
        {"level.blk", "LEVEL.BLK", 0, &level_read, "level.blk: warning: palette levels outside 0-63"},
        {"forest tiles.blk", "toolongname.blk", 0, &clean,
         "toolongname.blk: warning: the editor cannot type this name"},
        {"missing.blk", "MISSING.BLK", 2, nullptr, "missing.blk: No such file or directory"},
    };
    for (const Case& c : cases) {
        Finished run = blk({"copy", c.from, "-o", c.to});
        EXPECT_EQ(run.status, c.status) << c.from << "\n" << run.err;
        // An empty text means that standard error must be empty; otherwise the warning is looked
        // for anywhere in it.
        if (*c.warns) {
            EXPECT_NE(run.err.find(c.warns), std::string::npos) << c.from << "\n" << run.err;
        } else {
            EXPECT_EQ(run.err, "") << c.from;
        }
        struct stat info;
        if (c.written) {
            EXPECT_EQ(read_bytes(c.to), c.written->bytes()) << c.from << " -> " << c.to;
        } else {
            // stat returns non-zero when the name does not exist.
            EXPECT_NE(stat(c.to, &info), 0) << c.to << " must not be written";
        }
    }
}

// The versions the editor's SAVE replaced: listed newest first with where
// each came from, and brought back by copy like any block file.
TEST_F(TamselBlk, CopyReplacedListsTheKeptVersionsNewestFirst) {
    // XDG_STATE_HOME sends the program to a folder inside the test's own, so versions kept by the
    // person running the tests are neither listed nor touched.
    std::string state = (folder.path() / "state").string();
    std::string environment = "XDG_STATE_HOME=" + state;
    Finished none = blk({"copy", "--replaced"}, "", {environment});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "") << "none kept yet";

    // The kept files are made by hand under the place where the program looks below the state
    // folder: a time, then the original name, and beside it a note ending in .info.
    fs::path replaced = fs::path(state) / "tamsel" / "replaced";
    fs::create_directories(replaced);
    BlockFileImage older = sample_file(), newer = sample_file();
    newer.bank.blocks[2].cells[5] = 9;
    older.save((replaced / "20261220-101500-FOREST.BLK").string());
    // The note gives the original path in a percent form, in which %0A stands for a line feed.
    // Thus a path with a line feed in it still takes one line, here and in the listing, which must
    // print it in the same form.
    const std::string note = "Tamsel replaced file\npath=/w%0A/FOREST.BLK\ntime=1800000000.000000000\n";
    write_bytes((replaced / "20261220-101500-FOREST.BLK.info").string(),
                std::vector<uint8_t>(note.begin(), note.end()));
    newer.save((replaced / "20261220-111500-TREES.BLK").string()); // its note is gone
    // Both files are written within moments of each other. Setting this one back by an hour makes
    // the file dates agree with the times in the names, so TREES is the newer by either.
    fs::last_write_time(replaced / "20261220-101500-FOREST.BLK",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));

    Finished listed = blk({"copy", "--replaced"}, "", {environment});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> lines;
    // Takes the pieces that end in a line feed; a last piece without one would not be counted.
    for (size_t at = 0, end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(listed.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << listed.out;
    // Fields are parted by tabs and the first is the full path of the kept file, which can be
    // handed to copy as it is.
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), (replaced / "20261220-111500-TREES.BLK").string());
    // With the note gone, the field for the original path is empty but still there, so two tabs
    // stand side by side and the fields after it keep their places.
    EXPECT_NE(lines[0].find("\t\t"), std::string::npos) << "no original named: " << lines[0];
    EXPECT_EQ(lines[1].substr(0, lines[1].find('\t')), (replaced / "20261220-101500-FOREST.BLK").string());
    EXPECT_NE(lines[1].find("\t/w%0A/FOREST.BLK\t"), std::string::npos) << lines[1];

    Finished back = blk({"copy", (replaced / "20261220-101500-FOREST.BLK").string(), "-o", "FOREST.BLK"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(read_bytes("FOREST.BLK"), older.bytes());

    // --replaced stands alone, and a copy needs both a source and -o. The four commands each break
    // one of these rules and must give status 2 with a message that names copy.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"copy", "--replaced", "FOREST.BLK"},
                                                  {"copy", "--replaced", "-o", "X.BLK"},
                                                  {"copy", "FOREST.BLK"},
                                                  {"copy", "-o", "X.BLK"}}) {
        Finished refused = blk(wrong, "", {environment});
        EXPECT_EQ(refused.status, 2) << wrong.back();
        EXPECT_EQ(refused.err.find("tamsel-blk: copy: "), 0u) << refused.err;
    }
}

namespace {

// A picture as 8-bit RGB (colour type 2), as other programs save a sheet.
std::vector<uint8_t> rgb_png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    // Uses libpng's simplified interface, where the image structure must be zeroed and carry the
    // version before anything else.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    size_t size = 0;
    // With no memory given, the call does not store the picture but sets `size` to the bytes it
    // needs. The second call writes, and `size` is then what was really used.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    // An empty result means failure. The 0 before the null colour map is the row distance, which
    // tells libpng that the rows follow each other without padding.
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
    png.resize(size);
    return png;
}

// `png` with the size in its header changed (and the header's CRC made right).
std::vector<uint8_t> with_claimed_size(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    // A PNG begins with 8 signature bytes, 4 length bytes and "IHDR" at 12, so width is at 16 and
    // height at 20, high byte first. 65535 becomes 0, 0, 255, 255.
    for (int k = 0; k < 4; ++k) {
        png[16 + size_t(k)] = uint8_t(width >> (24 - 8 * k));
        png[20 + size_t(k)] = uint8_t(height >> (24 - 8 * k));
    }
    // The checksum covers bytes 12 to 28 and stands at 29. Left as it was, it would make the
    // picture fail as damaged before its claimed size was looked at.
    uint32_t crc = uint32_t(crc32(0, &png[12], 17)); // "IHDR" and its 13 bytes
    for (int k = 0; k < 4; ++k) png[29 + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
    return png;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

} // namespace

// What a user meets first: inputs that never end, pictures where a block
// file belongs, start-up colours, palettes of other lengths and forms,
// typing errors, broken pictures, a full disk, plain terminals.
TEST_F(TamselBlk, EveryCaseOfAUsersFirstWeekHasItsAnswer) {
    // A.BLK uses only start-up colours.
    BlockFileImage start_up;
    // cell / 7 runs from 0 to 128, so each block goes through the 16 colours several times,
    // starting from its own number.
    for (int b = 0; b < BlocksInBank; ++b)
        for (int cell = 0; cell < CellsPerBlock; ++cell)
            start_up.bank.blocks[b].cells[cell] = int16_t((b + cell / 7) % 16);
    start_up.save("A.BLK");
    ASSERT_EQ(blk({"export", "A.BLK", "-o", "tiles.png"}).status, 0);
    std::vector<uint8_t> tiles = read_bytes("tiles.png");
    write_bytes("empty.png", {});
    write_bytes("cut.png", std::vector<uint8_t>(tiles.begin(), tiles.begin() + long(tiles.size() / 2)));
    // The header claims 65535 x 65535 over the data of a small sheet. The expected message speaks
    // of the size limit, so the claim has to be refused before the missing data is noticed.
    write_bytes("huge.png", with_claimed_size(tiles, 65535, 65535));
    // The sheet as RGB, and a "photo" of 240 x 30 different colours (three of them,
    // such as #0000ff at the top left, are start-up colours).
    std::vector<uint8_t> rgb, photo;
    // PNG rows run left to right while cells run down columns, so each pixel is looked up: x 65, y
    // 4 is block index 2, column 5, row 4, which is cell 5 x 30 + 4 = 154.
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 240; ++x) {
            const PaletteEntry& e =
                default_palette.entries[start_up.bank.blocks[x / 30].cells[BlockSide * (x % 30) + y]];
            rgb.insert(rgb.end(), {eight_bit_value(e.red), eight_bit_value(e.green), eight_bit_value(e.blue)});
            // Red follows x and green follows y, so no two of the 7200 pixels are alike. Three are
            // start-up colours, which leaves the 7197 cells that the message of the --nearest case
            // names.
            photo.insert(photo.end(), {uint8_t(x), uint8_t(8 * y), uint8_t(255 - x)});
        }
    write_bytes("rgb.png", rgb_png(240, 30, rgb));
    write_bytes("photo.png", rgb_png(240, 30, photo));
    // Palettes: 24 and 5 colours; RIFF, ACT with a count, Paint.NET, a block file; something else.
    std::string long_gpl = "GIMP Palette\nName: Long\n", short_gpl = "GIMP Palette\n";
    // 24 colours for 16 entries: the reds 0 to 230 in tens, of which 0 to 150 are used.
    for (int i = 0; i < 24; ++i) long_gpl += std::to_string(10 * i) + " 0 0\n";
    for (int i = 0; i < 5; ++i) short_gpl += "0 " + std::to_string(50 * i) + " 0\n";
    write_bytes("long.gpl", bytes_of(long_gpl));
    write_bytes("short.gpl", bytes_of(short_gpl));
    // The length 24 is given because the literal holds zero bytes, at the first of which it would
    // otherwise end. The 64 bytes after it are 16 colours of four bytes, each part 64, which
    // becomes level (64 x 63 + 127) / 255 = 16.
    std::string riff = std::string("RIFF\x4c\0\0\0PAL data\x44\0\0\0\0\x03\x10\0", 24) + std::string(64, '\x40');
    write_bytes("riff.pal", bytes_of(riff));
    // 256 colours of three bytes make 768, with the value 128 throughout, which becomes level 32.
    // The four bytes after them hold a zero byte, so their length is given as well.
    write_bytes("table.act", bytes_of(std::string(768, '\x80') + std::string("\0\x10\xff\xff", 4)));
    std::string paint_net = "; paint.net Palette File\n";
    // Eight hex digits: alpha, red, green, blue. Red 20 is 32 and gives level 8, green 40 is 64
    // and gives 16, blue is 0.
    for (int i = 0; i < 16; ++i) paint_net += "FF204000\n";
    write_bytes("paint.txt", bytes_of(paint_net));
    BlockFileImage other = sample_file();
    other.save("OTHER.BLK");
    write_bytes("notes.txt", bytes_of("Remember the milk\n"));
    // The folder as it is before the first case. Each case is compared with this list, so files
    // added later must be made before this line.
    const std::vector<std::string> files = folder_entries();

    // The palettes written: levels of the 8-bit values rounded, L = (v x 63 + 127) / 255.
    auto all_of = [](int16_t red, int16_t green, int16_t blue) {
        Palette p;
        for (PaletteEntry& e : p.entries) e = {red, green, blue};
        return p;
    };
    const int16_t reds[] = {0, 2, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 30, 32, 35, 37}; // 0, 10, ... 150
    // The long palette replaces the 16 entries, so its expected value starts from black. The short
    // one keeps entries 5 to 15 of A.BLK, so it starts from the start-up palette. Green 50 gives
    // (50 x 63 + 127) / 255 = 12.
    Palette first_16 = all_of(0, 0, 0), first_5 = default_palette;
    for (int i = 0; i < PaletteEntries; ++i) first_16.entries[i].red = reds[i];
    const int16_t greens[] = {0, 12, 25, 37, 49}; // 0, 50, ... 200
    for (int i = 0; i < 5; ++i) first_5.entries[i] = {0, greens[i], 0};
    const Palette riff_palette = all_of(16, 16, 16), act_palette = all_of(32, 32, 32),
                  paint_net_palette = all_of(8, 16, 0);

    struct Case {
        std::vector<std::string> args;
        const char* input;  // standard input; empty: none
        const char* output; // standard output; empty: read back
        std::vector<std::string> environment;
        int status;
        const char* says;   // the start of standard error ("" when it must be empty), or of standard output
        const char* writes; // the file that it writes; empty: none
        const Palette* palette = nullptr; // the palette it must have, with A.BLK's blocks
        bool blocks_too = true;           // false: only the palette is known
    } cases[] = {
        // Inputs that never end stop at the limit palette files have too.
        {{"info", "/dev/zero"}, "", "", {}, 2, "tamsel-blk: /dev/zero: is longer than 1048576 bytes", ""},
        {{"show", "-"}, "/dev/zero", "", {}, 2, "tamsel-blk: standard input: is longer than 1048576 bytes", ""},
        {{"copy", "/dev/zero", "-o", "Z.BLK"}, "", "", {}, 2, "tamsel-blk: /dev/zero: is longer", ""},
        {{"export", "/dev/zero", "-o", "z.png"}, "", "", {}, 2, "tamsel-blk: /dev/zero: is longer", ""},
        {{"palette", "/dev/zero"}, "", "", {}, 2, "tamsel-blk: /dev/zero: is longer", ""},
        // A PNG where a block file belongs.
        {{"copy", "tiles.png", "-o", "TILES.BLK"},
         "",
         "",
         {},
         2,
         "tamsel-blk: tiles.png is a PNG picture; tamsel-blk import makes a block file from it",
         ""},
        {{"info", "tiles.png"}, "", "", {}, 2, "tamsel-blk: tiles.png is a PNG picture", ""},
        {{"show", "tiles.png"}, "", "", {}, 2, "tamsel-blk: tiles.png is a PNG picture", ""},
        // Start-up colours keep their entries; --nearest alone takes the start-up palette.
        {{"import", "rgb.png", "-o", "NEW.BLK"}, "", "", {}, 0, "", "NEW.BLK", &default_palette},
        {{"import", "photo.png", "--nearest", "-o", "X.BLK"},
         "",
         "",
         {},
         0,
         "tamsel-blk: photo.png: 7197 cells had a colour not in the palette and took the nearest entry",
         "X.BLK",
         &default_palette,
         false},
        // Palettes of other lengths and forms.
        {{"palette", "A.BLK", "--set", "long.gpl", "-o", "L.BLK"},
         "",
         "",
         {},
         0,
         "tamsel-blk: long.gpl: warning: the palette has 24 colours; the first 16 are taken and 8 left out",
         "L.BLK",
         &first_16},
        {{"palette", "A.BLK", "--set", "short.gpl", "-o", "S.BLK"},
         "",
         "",
         {},
         0,
         "tamsel-blk: short.gpl: note: the palette has 5 colours; entries 5-15 keep those of A.BLK",
         "S.BLK",
         &first_5},
        {{"palette", "A.BLK", "--set", "riff.pal", "-o", "R.BLK"}, "", "", {}, 0, "", "R.BLK", &riff_palette},
        {{"palette", "A.BLK", "--set", "table.act", "-o", "T.BLK"}, "", "", {}, 0, "", "T.BLK", &act_palette},
        {{"palette", "A.BLK", "--set", "paint.txt", "-o", "P.BLK"}, "", "", {}, 0, "", "P.BLK", &paint_net_palette},
        {{"palette", "A.BLK", "--set", "OTHER.BLK", "-o", "O.BLK"}, "", "", {}, 0, "", "O.BLK", &other.colours},
        {{"palette", "A.BLK", "--set", "notes.txt", "-o", "N.BLK"},
         "",
         "",
         {},
         1,
         "tamsel-blk: notes.txt: not a palette in a known form (GIMP, JASC, RIFF, ACT, Paint.NET, hex lines, JSON, "
         "block file)",
         ""},
        {{"palette", "A.BLK", "--format", "txt"}, "", "", {}, 0, "; paint.net Palette File\n", ""},
        // Typing errors.
        {{"inof", "A.BLK"}, "", "", {}, 2, "tamsel-blk: unknown command 'inof'; did you mean 'info'?", ""},
        {{"pallete", "A.BLK"}, "", "", {}, 2, "tamsel-blk: unknown command 'pallete'; did you mean 'palette'?", ""},
        {{"exprot", "A.BLK"}, "", "", {}, 2, "tamsel-blk: unknown command 'exprot'; did you mean 'export'?", ""},
        {{"show", "A.BLK", "--blok", "2"},
         "",
         "",
         {},
         2,
         "tamsel-blk: show: unknown option '--blok'; did you mean '--block'?",
         ""},
        {{"show", "A.BLK", "--block", "x"},
         "",
         "",
         {},
         2,
         "tamsel-blk: show: --block: x is not a number from 1 to 8",
         ""},
        {{"--version"}, "", "", {}, 0, "tamsel-blk " TAMSEL_VERSION "\n", ""},
        // Broken pictures, in the tool's words.
        {{"import", "empty.png", "-o", "E.BLK"}, "", "", {}, 2, "tamsel-blk: empty.png: is empty", ""},
        {{"import", "cut.png", "-o", "C.BLK"}, "", "", {}, 2, "tamsel-blk: cut.png: ends early (truncated?)", ""},
        {{"import", "huge.png", "-o", "H.BLK"},
         "",
         "",
         {},
         2,
         "tamsel-blk: huge.png: is larger than the 32,768-pixel limit",
         ""},
        // A file whose read fails (the program's own memory from address 0:
        // EIO, as from a failing disk), said with the system's reason.
        {{"import", "/proc/self/mem", "-o", "M.BLK"},
         "",
         "",
         {},
         2,
         "tamsel-blk: /proc/self/mem: Input/output error\n",
         ""},
        {{"info", "/proc/self/mem"}, "", "", {}, 2, "tamsel-blk: /proc/self/mem: Input/output error\n", ""},
        // A full disk.
        {{"info", "A.BLK"},
         "",
         "/dev/full",
         {},
         2,
         "tamsel-blk: standard output: cannot be written: No space left on device",
         ""},
        {{"show", "A.BLK"}, "", "/dev/full", {}, 2, "tamsel-blk: standard output: cannot be written: No space", ""},
        {{"palette", "A.BLK"}, "", "/dev/full", {}, 2, "tamsel-blk: standard output: cannot be written: No space", ""},
        // Narrow output: lines end at the width.
        {{"show", "A.BLK", "--block", "1"}, "", "", {"COLUMNS=20"}, 0, "Block 1\n\x01\x01\x01", ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        Finished run = blk(c.args, c.input, c.environment, *c.output ? c.output : ".stdout");
        EXPECT_EQ(run.status, c.status) << run.err;
        // Decides which stream `says` belongs to. A command that succeeds, writes no file and is
        // not import prints its result on standard output; in the other cases the text is a note,
        // a warning or an error on standard error.
        bool on_output = c.status == 0 && c.args[0] != "import" && std::string(c.writes).empty() && *c.says;
        const std::string& text = on_output ? run.out : run.err;
        std::string says = c.says;
        // The byte 1 in `says` is a mark of this test, not something the program prints. It asks
        // for the check of line widths, and the mark and what follows are cut off, so that "Block
        // 1" and its line end remain to be compared.
        if (says.find('\x01') != std::string::npos) {
            // Every line of the narrow show is at most 20 characters.
            std::istringstream in(run.out);
            for (std::string line; std::getline(in, line);) EXPECT_LE(line.size(), 20u) << line;
            says = says.substr(0, says.find('\x01'));
        }
        // No text expected means a silent run, even when a file is written: a clean import or
        // palette change gives no message.
        if (says.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(text.rfind(says, 0), 0u) << text;
        }
        if (!on_output && !says.empty()) {
            EXPECT_TRUE(one_message_line(run.err, "")) << run.err;
        }
        // The folder must hold the files from before plus at most the one named in the case. That
        // covers failed runs too, where no output may appear.
        std::vector<std::string> expected = files;
        if (*c.writes) {
            expected.push_back(c.writes);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(folder_entries(), expected);
        if (c.palette) {
            std::vector<uint8_t> written = read_bytes(c.writes);
            // The blocks should be those of A.BLK in the cases that give a palette, apart from the
            // photo, so the wanted file is put together from its bank and the case's palette.
            std::vector<uint8_t> wanted = BlockFileImage{start_up.bank, *c.palette}.bytes();
            // Which entry a photo's cell takes is not worked out here. The blocks are copied from
            // the written file into the wanted one, so the comparison below can fail on the
            // palette alone.
            if (!c.blocks_too) {
                ASSERT_EQ(written.size(), BlockFileSize);
                std::copy(written.begin(), written.begin() + long(BlockBankBytes), wanted.begin());
            }
            EXPECT_EQ(written, wanted);
        }
        // Removed so that the next case starts from the same folder.
        if (*c.writes) std::remove(c.writes);
    }
}

// A terminal that is called dumb, or NO_COLOR, must switch to plain characters. A narrow one keeps
// its colours but may not get lines longer than its width, which would wrap and tear the picture.
TEST_F(TamselBlk, ShowOnAPlainOrNarrowTerminalSendsNoCodesOrCutsItsLines) {
    BlockFileImage f = sample_file();
    f.save("A.BLK");
    struct Case {
        std::vector<std::string> environment;
        int columns;
        bool codes; // colour codes expected
    } cases[] = {
        {{"TERM=dumb"}, 80, false},
        {{"TERM=xterm", "NO_COLOR=1"}, 80, false},
        {{"TERM=xterm"}, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.back() + ", " + std::to_string(c.columns) + " columns");
        Finished run = blk_on_terminal({"show", "A.BLK", "--block", "1"}, c.environment, c.columns);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find('\x1b') != std::string::npos, c.codes);
        std::istringstream in(run.out);
        int lines = 0;
        for (std::string line; std::getline(in, line); ++lines) {
            // What the terminal shows of the line: the codes left out, each character one column.
            size_t shown = 0;
            // Measures the columns and not the bytes. Escape codes are skipped up to their closing
            // 'm', the CR takes no column, and bytes of the form 10xxxxxx continue a UTF-8
            // character, so the three bytes of a half block count as one.
            for (size_t at = 0; at < line.size(); ++at) {
                if (line[at] == '\x1b') {
                    at = line.find('m', at);
                    continue;
                }
                if (line[at] != '\r' && (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80) ++shown;
            }
            EXPECT_LE(shown, size_t(c.columns)) << line;
        }
        // In colour a line shows two rows: a label and 15 lines. Plain text has one line for each
        // row: a label and 30.
        EXPECT_EQ(lines, c.codes ? 16 : 31) << "a label and the block's rows";
    }
}

namespace {

// tamsel-blk run in this process, as its main runs it, with standard output
// and standard error in files, and allocation number `fail_at` (0: none)
// failing, once or from then on; `failed` tells how many did.
Finished blk_in_process(const std::vector<std::string>& args, long fail_at, bool from_then_on, long& failed) {
    // The command runs in the test's own process because the counter of allocations lives there; a
    // child started by blk could not be reached. The argument strings are complete before their
    // pointers are taken.
    std::vector<std::string> words = {"tamsel-blk"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Text still waiting in the test's buffers must go out first, or it would be written into the
    // capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    // Copies of the two descriptors, by which the test gets its own output back afterwards.
    int kept_out = dup(1), kept_err = dup(2);
    int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    // Descriptors 1 and 2 now refer to the files, so the first ones are no longer needed. Left
    // open, they would add up over the very many runs of the memory test.
    close(out);
    close(err);
    // Set directly before the command and cleared directly after it, so that the allocations of
    // the test itself are not counted or made to fail.
    fail_allocation(fail_at, from_then_on);
    int status = run_command_line(int(words.size()), argv.data());
    failed = allocations_failed();
    fail_allocation(0, false);
    // What the command printed may still be in the C library's buffer. It has to reach the files
    // before descriptors 1 and 2 are put back.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(kept_out, 1);
    dup2(kept_err, 2);
    close(kept_out);
    close(kept_err);
    Finished run = {status, text_of(".stdout"), text_of(".stderr")};
    std::remove(".stdout");
    std::remove(".stderr");
    return run;
}

// Every file of the current folder with its bytes.
std::map<std::string, std::vector<uint8_t>> folder_contents() {
    std::map<std::string, std::vector<uint8_t>> contents;
    for (const std::string& name : folder_entries()) contents[name] = read_bytes(name);
    return contents;
}

// The names of the files that differ between two folders' contents.
std::string files_that_differ(const std::map<std::string, std::vector<uint8_t>>& a,
                              const std::map<std::string, std::vector<uint8_t>>& b) {
    // The first loop finds names missing from `b` or with other bytes, the second those that are
    // in `b` alone. An empty result therefore means that the two are equal.
    std::string names;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) names += name + " ";
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names += name + " ";
    return names;
}

// The board beside the sample: rows of different blocks, a row with every
// block and empty places, so that each place's block and position show.
const char* const SampleBoard =
    "12345678..\n"
    "..........\n"
    "8.7.6.5.4.\n"
    "1111111111\n"
    ".2.3.4.5.6\n"
    "..........\n"
    "3........3\n"
    "..........\n"
    "87654321..\n"
    ".........8\n";

// The picture's pixel at (x, y) at scale 1, composed here from the board's
// text and the blocks' cells.
int composed_pixel(const BlockFileImage& f, const std::string& text, int x, int y) {
    // A line of the board takes 11 characters with its line end. Pixel (65, 65) is in row 2, place
    // 2, so character 24, which is '7' in the sample board: block index 6, column 5, row 5.
    char place = text[size_t(y / BlockSide) * (BoardSide + 1) + size_t(x / BlockSide)];
    if (place == '.') return 0;
    return f.bank.blocks[place - '1'].cells[BlockSide * (x % BlockSide) + y % BlockSide];
}

::testing::AssertionResult picture_shows_board(const std::string& png_name, const BlockFileImage& f,
                                               const std::string& text, int scale) {
    // Compares a written PNG with one composed independently of the program's drawing code: size,
    // palette, then each pixel. It stops at the first difference and returns it as text, so a
    // failure does not print thousands of lines.
    FILE* png = std::fopen(png_name.c_str(), "rb");
    if (!png) return ::testing::AssertionFailure() << png_name << " was not written";
    PngPicture picture;
    std::string error;
    bool read = read_png(png, DefaultPngLimits, picture, error);
    std::fclose(png);
    if (!read) return ::testing::AssertionFailure() << error;
    // 10 places of 30 cells: 300 pixels at scale 1 and 900 at scale 3.
    uint32_t side = uint32_t(BoardSide * BlockSide * scale);
    if (picture.width != side || picture.height != side || !picture.indexed)
        return ::testing::AssertionFailure()
               << picture.width << " x " << picture.height << ", indexed " << picture.indexed;
    // The picture must have the block file's palette in the same order, since the pixels below are
    // compared as index numbers.
    for (int i = 0; i < PaletteEntries; ++i) {
        const PaletteEntry& e = f.colours.entries[i];
        const PngColour& c = picture.palette[size_t(i)];
        if (c.red != eight_bit_value(e.red) || c.green != eight_bit_value(e.green) || c.blue != eight_bit_value(e.blue))
            return ::testing::AssertionFailure() << "palette entry " << i;
    }
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            // Dividing by the scale finds the cell of a pixel: at scale 3, pixels 0 to 2 belong to
            // cell 0.
            int expected = composed_pixel(f, text, int(x) / scale, int(y) / scale);
            int got = picture.indices[size_t(y) * side + x];
            if (got != expected)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << got << ", composed " << expected;
        }
    return ::testing::AssertionSuccess();
}

// Makes the form in which other editors may save a board: "a\nb\n" becomes "a\r\nb". The text must
// end in a line feed, as the last two characters are cut off unseen.
std::string crlf_without_last_end(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out.substr(0, out.size() - 2);
}

} // namespace

// Memory that runs out at any allocation of a command, once or from then on:
// "out of memory", status 2, and every file as it was (the outputs exist
// beforehand, so that a torn or replaced one would show). The JSON forms
// are left out: nlohmann-json 3.11.2 allocates in its destructor and
// crashes destroying a value whose allocation failed.
TEST_F(TamselBlk, MemoryRunningOutAtAnyAllocationIsSaidAndTouchesNoFile) {
    BlockFileImage sample = sample_file();
    sample.save("A.BLK");
    ASSERT_EQ(blk({"export", "A.BLK", "-o", "SHEET.png"}).status, 0);
    // The palette text is written straight to PAL.gpl as the child's standard output, and later
    // serves as input for --set.
    ASSERT_EQ(blk({"palette", "A.BLK"}, "", {}, "PAL.gpl").status, 0);
    write_bytes("OUT.BLK", BlockFileImage{}.bytes());
    write_bytes("OUT.png", {1, 2, 3});
    // The state that each failed run must leave and to which the folder is put back after a
    // successful one.
    const std::map<std::string, std::vector<uint8_t>> before = folder_contents();
    const std::vector<std::vector<std::string>> commands = {
        {"import", "SHEET.png", "-o", "OUT.BLK"},
        {"import", "SHEET.png", "--block", "2", "--into", "A.BLK", "-o", "OUT.BLK"},
        {"export", "A.BLK", "--scale", "2", "-o", "OUT.png"},
        {"palette", "A.BLK", "--set", "PAL.gpl", "-o", "OUT.BLK"},
        {"copy", "A.BLK", "-o", "OUT.BLK"},
        {"info", "A.BLK"},
        {"show", "A.BLK", "--block", "1"},
        {"show", "A.BLK", "--plain"},
        {"thumbnail", "A.BLK", "OUT.png", "256"},
    };
    auto started = std::chrono::steady_clock::now();
    long runs = 0;
    for (const std::vector<std::string>& args : commands) {
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        // The whole run, for the files it writes and what it prints.
        long failed = 0;
        // Number 0 fails nothing. This run gives the output and files that a run must also give
        // when it makes fewer allocations than the number asked for.
        Finished whole = blk_in_process(args, 0, false, failed);
        ASSERT_EQ(whole.status, 0) << joined << whole.err;
        const std::map<std::string, std::vector<uint8_t>> done = folder_contents();
        std::string output = args[args.size() - 1];
        // Makes sure that the command really changes its output file; otherwise "no file touched"
        // would hold without proving anything. The output is the last argument, but the third for
        // thumbnail, and info and show have none.
        ASSERT_TRUE(args[0] == "info" || args[0] == "show" ||
                    done.at(args[0] == "thumbnail" ? args[2] : output) !=
                        before.at(args[0] == "thumbnail" ? args[2] : output))
            << joined;
        for (const auto& [name, bytes] : before) write_bytes(name, bytes);
        // First a single allocation fails and later ones succeed, which tries whether the error is
        // passed on; then the rest fail too, which tries whether the message can be given with no
        // memory left.
        for (bool from_then_on : {false, true}) {
            // The number of allocations need not be known: n rises until a run ends without a
            // failure. A command with 50 allocations has 50 failing runs and a 51st that succeeds,
            // for each of the two ways.
            for (long n = 1;; ++n) {
                SCOPED_TRACE(joined + "allocation " + std::to_string(n) + (from_then_on ? " on" : " once"));
                Finished run = blk_in_process(args, n, from_then_on, failed);
                ++runs;
                if (failed == 0) {
                    // The command made fewer than n allocations: the walk is over.
                    EXPECT_EQ(run.status, 0) << run.err;
                    EXPECT_EQ(run.out, whole.out);
                    EXPECT_EQ(files_that_differ(folder_contents(), done), "");
                    // The successful run has changed the output file, so the old contents are put
                    // back before the next way or the next command.
                    for (const auto& [name, bytes] : before) write_bytes(name, bytes);
                    break;
                }
                // These stop the test at the first failure. A command that handles one allocation
                // wrongly would otherwise repeat the message for many values of n.
                ASSERT_EQ(run.status, 2) << run.err;
                ASSERT_EQ(run.err, "tamsel-blk: out of memory\n");
                ASSERT_EQ(files_that_differ(folder_contents(), before), "");
            }
        }
    }
    std::printf(
        "%ld runs in %lld ms\n", runs,
        (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count());
}

// --swap, --copy and --ramp change the file in place and say what changed;
// a work that changes nothing writes nothing; usage errors are refused with
// the file untouched.
TEST_F(TamselBlk, PaletteWorkChangesTheFileInPlaceAndSaysWhat) {
    // The expected file is worked out with the library's own palette functions, while the printed
    // lines are written out as text, so a wrong message and a wrong file are found separately.
    const BlockFileImage f = sample_file();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;                                // standard output, whole
        std::string err;                                // the start of the one message line, or empty
        std::function<bool(BlockBank&, Palette&)> work; // what the file must then hold; null: as it was
    };
    // sample_file: entry i is (4i, 63 - 4i, (20 + 7i) % 64), on a line but
    // where blue wraps past 63 (between entries 6 and 7).
    int swapped = 0;
    for (const Block& block : f.bank.blocks)
        for (int16_t cell : block.cells) swapped += cell == 3 || cell == 5;
    // In the ramp from 9 to 6 the ends are 36, 27, 19 and 24, 39, 62. Entry 7 is a third of the
    // way from 6, so blue is 62 - 43 / 3, rounded to 48, and entry 8 gets 33. Red and green
    // already lie on the line. Between 1 and 4 blue does too, so nothing changes.
    const std::vector<Case> cases = {
        {{"palette", "A.BLK", "--swap", "3,5"},
         0,
         "entries 3 and 5 swapped: entry 3 is 20 43 55, entry 5 is 12 51 41; " + std::to_string(swapped) +
             " cells changed\n",
         "",
         [](BlockBank& k, Palette& p) { return swap_entries(k, p, 3, 5); }},
        {{"palette", "A.BLK", "--copy", "2,7"},
         0,
         "entry 7: 8 55 34 (was 28 35 5)\n",
         "",
         [](BlockBank&, Palette& p) { return copy_entry(p, 2, 7); }},
        {{"palette", "A.BLK", "--ramp", "9,6"},
         0,
         "entry 7: 28 35 48 (was 28 35 5)\nentry 8: 32 31 33 (was 32 31 12)\n",
         "",
         [](BlockBank&, Palette& p) { return ramp_entries(p, 9, 6); }},
        {{"palette", "A.BLK", "--ramp", "4,1"}, 0, "nothing changed\n", "", nullptr},
        {{"palette", "A.BLK", "--ramp", "0,15"},
         0,
         "",
         "",
         [](BlockBank&, Palette& p) { return ramp_entries(p, 0, 15); }},
        {{"palette", "A.BLK", "--copy", "6,6"}, 0, "nothing changed\n", "", nullptr},
        {{"palette", "A.BLK", "--ramp", "8,9"}, 0, "nothing changed\n", "", nullptr},
        {{"palette", "A.BLK", "--swap", "3,16"},
         2,
         "",
         "palette: --swap: 3,16 is not two colours from 0 to 15",
         nullptr},
        {{"palette", "A.BLK", "--copy", "3"}, 2, "", "palette: --copy: 3 is not two colours from 0 to 15", nullptr},
        {{"palette", "A.BLK", "--ramp", "a,b"}, 2, "", "palette: --ramp: a,b is not two colours", nullptr},
        {{"palette", "A.BLK", "--swap", "-1,3"}, 2, "", "palette: --swap: -1,3 is not two colours", nullptr},
        {{"palette", "A.BLK", "--swap", "1,2", "--ramp", "1,3"}, 2, "", "palette: --swap excludes --ramp", nullptr},
        {{"palette", "A.BLK", "--copy", "1,2", "--format", "hex"}, 2, "", "palette: --format excludes --copy", nullptr},
        {{"palette", "-", "--swap", "1,2"},
         2,
         "",
         "palette: --swap, --copy and --ramp change FILE.BLK in place",
         nullptr},
        {{"palette", "NONE.BLK", "--swap", "1,2"}, 2, "", "NONE.BLK: ", nullptr},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // The command changes the file in place, so each case starts from a new one.
        f.save("A.BLK");
        Finished run = blk(c.args, c.args[1] == "-" ? "A.BLK" : "");
        EXPECT_EQ(run.status, c.status) << run.err;
        // The ramp over the whole palette prints 14 lines, which the table does not spell out;
        // just their number and the beginning of the first are checked.
        if (c.args[3] != "0,15") {
            EXPECT_EQ(run.out, c.out);
        } else {
            // Every entry between the ends says its new and old levels.
            size_t lines = 0;
            for (char ch : run.out) lines += ch == '\n';
            EXPECT_EQ(lines, 14u) << run.out;
            EXPECT_EQ(run.out.rfind("entry 1: 4 59 ", 0), 0u) << run.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_TRUE(one_message_line(run.err, c.err)) << run.err;
        }
        BlockFileImage expected = f;
        if (c.work) {
            // The function returns whether it changed something, so this also makes sure that the
            // case is not an empty one.
            EXPECT_TRUE(c.work(expected.bank, expected.colours));
        }
        EXPECT_EQ(read_bytes("A.BLK"), expected.bytes());
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"A.BLK"}) << "no file left beside it";
    }
}

// --dither takes one of its three names, means --nearest when alone, and the
// warning counts the cells that took another entry.
TEST_F(TamselBlk, ImportDitherIsNearestWithDitheringAndCountsTheCells) {
    // The sheet as RGB with every cell of block 1 (0, 0, 15) in levels,
    // between black and blue; the others start-up colours.
    std::vector<uint8_t> rgb;
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 240; ++x) {
            // Pixels left of x 30 are block 1, in a dark blue that the palette does not have. The
            // rest take entry (x + y) % 16 and must come through dithering unchanged.
            PaletteEntry e = x < 30 ? PaletteEntry{0, 0, 15} : default_palette.entries[(x + y) % 16];
            rgb.insert(rgb.end(), {eight_bit_value(e.red), eight_bit_value(e.green), eight_bit_value(e.blue)});
        }
    write_bytes("sheet.png", rgb_png(240, 30, rgb));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--dither", "none"}, 0, "sheet.png: 900 cells had a colour not in the palette and took the nearest entry"},
        {{"--nearest", "--dither", "ordered"},
         0,
         "sheet.png: 900 cells had a colour not in the palette and took an entry by ordered dithering"},
        {{"--dither", "diffusion"},
         0,
         "sheet.png: 900 cells had a colour not in the palette and took an entry by error diffusion"},
        {{"--dither", "random"}, 2, "import: --dither: random not in {none,ordered,diffusion}"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"import", "sheet.png", "-o", "OUT.BLK"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[c.args.size() - 1]);
        // Removed so that a file from the case before cannot hide a run that wrote nothing, or
        // make a refused one look as if it had written.
        std::remove("OUT.BLK");
        Finished run = blk(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(one_message_line(run.err, c.err)) << run.err;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists("OUT.BLK"));
            continue;
        }
        std::vector<uint8_t> bytes = read_bytes("OUT.BLK");
        BlockBank bank;
        Palette colours;
        // Decoded again because the cells are counted here, and with dithering the exact pattern
        // is not laid down.
        decode_block_image(bytes.data(), bytes.size(), bank, colours);
        int blue = 0;
        for (int16_t cell : bank.blocks[0].cells) blue += cell == 1;
        // The dithering cases may have 210 to 390 of the 900 cells in entry 1, about a third, the
        // others giving the darker part of the mix. Without dithering one colour takes one entry
        // throughout, and entry 1 is not it.
        EXPECT_NEAR(blue, c.args[c.args.size() - 1] == "none" ? 0 : 300, 90) << "cells of entry 1 in block 1";
        // Block 2 begins at x 30, so its cell 65, column 2 and row 5, must be (30 + 2 + 5) % 16 =
        // 5. It lies right beside the dithered block, so error carried over the edge between them
        // would show here.
        for (int cell = 0; cell < CellsPerBlock; ++cell)
            ASSERT_EQ(bank.blocks[1].cells[cell], (30 + cell / BlockSide + cell % BlockSide) % 16)
                << "the start-up colours stay: cell " << cell;
    }
}

// Draws a board in which the blocks stand at known places and compares the whole picture. The
// block file lies in a folder of its own, so the board has to be sought beside it and not in the
// current folder.
TEST_F(TamselBlk, BoardDrawsTheBoardBesideTheFileInItsPalette) {
    BlockFileImage f = sample_file();
    mkdir("maps", 0755);
    f.save("maps/TILES.BLK");
    // Found whatever the case of its letters, as the editor finds a name.
    write_bytes("maps/tiles.Brd", std::vector<uint8_t>(SampleBoard, SampleBoard + std::strlen(SampleBoard)));
    // Another first row over the rest of the sample. With --board the named file must win over
    // tiles.Brd beside the block file, and the row shows which of the two was drawn.
    std::string other = "........8.\n" + std::string(SampleBoard).substr(BoardSide + 1);
    std::string other_file = crlf_without_last_end(other);
    write_bytes("other.txt", std::vector<uint8_t>(other_file.begin(), other_file.end()));

    // `board` is the text the picture is compared with and has plain line feeds, also where the
    // file itself was written with CR LF.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string board;
        int scale;
    } cases[] = {
        {"beside the file", {"board", "maps/TILES.BLK", "-o", "out.png"}, "", SampleBoard, 1},
        {"scale 3", {"board", "maps/TILES.BLK", "-o", "out.png", "--scale", "3"}, "", SampleBoard, 3},
        {"--board in CR LF without its last line end",
         {"board", "maps/TILES.BLK", "--board", "other.txt", "-o", "out.png"},
         "",
         other,
         1},
        {"the block file from standard input, the board named",
         {"board", "-", "--board", "maps/tiles.Brd", "-o", "out.png"},
         "maps/TILES.BLK",
         SampleBoard,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so that the picture of the case before is not taken for this one's.
        std::remove("out.png");
        Finished run = blk(c.args, c.input);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(picture_shows_board("out.png", f, c.board, c.scale));
    }
}

// Status 2 is for a board that cannot be found or a wrong option, status 1 for a file that was
// read but is not a board. In both the message is one line and no picture is made.
TEST_F(TamselBlk, BoardWithoutABoardOrWithABadOneWritesNothing) {
    BlockFileImage f = sample_file();
    f.save("TILES.BLK");
    f.save("LONE.BLK");
    std::string bad = SampleBoard;
    bad[3 * (BoardSide + 1) + 4] = '9';
    write_bytes("TILES.BRD", std::vector<uint8_t>(bad.begin(), bad.end()));
    // Without its first line the board has nine rows of the right form, so just the number of
    // lines is wrong.
    std::string short_board = std::string(SampleBoard).substr(BoardSide + 1);
    write_bytes("short.brd", std::vector<uint8_t>(short_board.begin(), short_board.end()));
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* says;
    } cases[] = {
        {{"board", "LONE.BLK", "-o", "out.png"},
         "",
         2,
         "tamsel-blk: LONE.BLK: no board file beside it (LONE.BRD); name one with --board FILE\n"},
        {{"board", "-", "-o", "out.png"},
         "LONE.BLK",
         2,
         "tamsel-blk: standard input: has no board beside it; name one with --board FILE\n"},
        {{"board", "TILES.BLK", "-o", "out.png"},
         "",
         1,
         "tamsel-blk: TILES.BRD: not a board: line 4, column 5: '9' is not 1-8 or .\n"},
        {{"board", "LONE.BLK", "--board", "short.brd", "-o", "out.png"},
         "",
         1,
         "tamsel-blk: short.brd: not a board: 9 lines, not 10\n"},
        {{"board", "LONE.BLK", "--board", "missing.brd", "-o", "out.png"}, "", 2, "tamsel-blk: missing.brd: "},
        {{"board", "LONE.BLK", "--board", "short.brd", "-o", "out.png", "--scale", "17"},
         "",
         2,
         "17 is not a number from 1 to 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        Finished run = blk(c.args, c.input);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Some cases give just part of the message, so the single line is checked by counting line
        // ends.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        struct stat info;
        EXPECT_NE(stat("out.png", &info), 0) << "a picture was written";
    }
}

// info names the board beside the file and says whether it is one; copy
// takes a good one along to NAME.BRD beside the copy, leaves a bad one
// behind and says so, and writes no board where there is none.
TEST_F(TamselBlk, InfoAndCopyKnowTheBoardBesideTheFile) {
    BlockFileImage f = sample_file();
    for (const char* name : {"GOOD.BLK", "BAD.BLK", "LONE.BLK"}) f.save(name);
    // Read with CR LF, copied as the editor writes a board: LF only.
    std::string crlf = crlf_without_last_end(SampleBoard);
    write_bytes("GOOD.BRD", std::vector<uint8_t>(crlf.begin(), crlf.end()));
    std::string bad = std::string(SampleBoard).substr(BoardSide + 1);
    write_bytes("BAD.BRD", std::vector<uint8_t>(bad.begin(), bad.end()));
    int placed = 0;
    // The sample has 39 places with a block. They are counted here so that the sample can be
    // changed without changing the expected text.
    for (const char* c = SampleBoard; *c; ++c) placed += *c >= '1' && *c <= '8';

    struct Case {
        const char* file;
        const char* info_says;
        int copy_status;
        const char* copy_says; // in standard error; empty: nothing
        bool board_written;
    } cases[] = {
        {"GOOD.BLK", "Board: GOOD.BRD, ", 0, "", true},
        {"BAD.BLK", "Board: BAD.BRD, not a board: 9 lines, not 10\n", 1,
         "tamsel-blk: BAD.BRD: not a board: 9 lines, not 10; it is not copied (COPY.BLK was written)\n", false},
        {"LONE.BLK", "Board: none beside it\n", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Finished info = blk({"info", c.file});
        // A bad or missing board does not affect the status of info, which speaks of the block
        // file.
        EXPECT_EQ(info.status, 0) << "the block file is clean whatever its board\n" << info.err;
        EXPECT_NE(info.out.find(c.info_says), std::string::npos) << info.out;
        Finished json = blk({"info", c.file, "--json"});
        nlohmann::json facts = nlohmann::json::parse(json.out);
        if (std::string(c.file) == "LONE.BLK") {
            // The key is there in both forms: null without a board, and otherwise an object whose
            // "good" tells whether copy will take the board along.
            EXPECT_TRUE(facts["board"].is_null());
        } else {
            EXPECT_EQ(facts["board"]["good"], c.board_written);
        }

        // Both are removed before each copy. COPY.BRD from the good case would otherwise still be
        // there when the bad one is checked.
        std::filesystem::remove("COPY.BLK");
        std::filesystem::remove("COPY.BRD");
        Finished copy = blk({"copy", c.file, "-o", "COPY.BLK"});
        // A bad board gives status 1 even though the block file has been written, so a script that
        // looks at the status should not take 1 to mean that there is no copy.
        EXPECT_EQ(copy.status, c.copy_status) << copy.err;
        EXPECT_EQ(copy.err, c.copy_says);
        EXPECT_EQ(read_bytes("COPY.BLK"), f.bytes()) << "the blocks are copied in every case";
        struct stat info_of;
        if (c.board_written)
            EXPECT_EQ(text_of("COPY.BRD"), SampleBoard);
        else
            EXPECT_NE(stat("COPY.BRD", &info_of), 0) << "no board written";
    }
    EXPECT_NE(blk({"info", "GOOD.BLK"})
                  .out.find("Board: GOOD.BRD, " + std::to_string(placed) + " of 100 places hold a block\n"),
              std::string::npos);
    // Through standard input the program sees no name, so it cannot look beside the file and must
    // say why.
    Finished piped = blk({"info", "-"}, "GOOD.BLK");
    EXPECT_NE(piped.out.find("Board: none (standard input has no folder)\n"), std::string::npos) << piped.out;
}

// The expected text is put together from the cells and must be the same in a file and on a
// terminal, whatever the width: the form is meant to be compared line by line.
TEST_F(TamselBlk, ShowPlainGivesEachRowAsHexDigitsAndThePaletteOnATerminalOrNot) {
    BlockFileImage f = sample_file();
    // Two cells of the top row of block 2, columns 4 and 5, one above the range and one below it.
    // Each must appear as '?', so that a row keeps its 30 characters.
    f.bank.blocks[1].cells[BlockSide * 4 + 0] = 99; // outside 0..15
    f.bank.blocks[1].cells[BlockSide * 5 + 0] = -1;
    f.save("A.BLK");
    // What the text must be, from the cells and levels themselves.
    auto row_text = [&](int b, int r) {
        std::string line;
        for (int c = 0; c < BlockSide; ++c) {
            int v = f.bank.blocks[b].cells[BlockSide * c + r];
            line += v >= 0 && v < 16 ? "0123456789abcdef"[v] : '?';
        }
        return line + "\n";
    };
    std::string palette_text = "Palette\n";
    for (const PaletteEntry& e : f.colours.entries) {
        // A colour line has 8 characters and the closing zero, so 16 is enough.
        char line[16];
        std::snprintf(line, sizeof line, "#%02x%02x%02x\n", eight_bit_value(e.red), eight_bit_value(e.green),
                      eight_bit_value(e.blue));
        palette_text += line;
    }
    std::string all, second = "Block 2\n";
    for (int b = 0; b < BlocksInBank; ++b) {
        all += "Block " + std::to_string(b + 1) + "\n";
        for (int r = 0; r < BlockSide; ++r) all += row_text(b, r);
    }
    for (int r = 0; r < BlockSide; ++r) second += row_text(1, r);
    // Checks the expectation itself: had the two cells been set elsewhere, the comparison below
    // could pass without a '?' being tried.
    EXPECT_EQ(row_text(1, 0).substr(4, 2), "??");

    // COLUMNS=20 would cut the lines of the ordinary show; with --plain the rows must stay whole.
    Finished plain = blk({"show", "--plain", "A.BLK"}, "", {"COLUMNS=20"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, all + palette_text);
    EXPECT_EQ(plain.err, "");
    // The same on a terminal that has colours and 40 columns: no codes and no shortening may
    // appear.
    Finished on_terminal = blk_on_terminal({"show", "--plain", "A.BLK"}, {"TERM=xterm-256color"}, 40);
    ASSERT_EQ(on_terminal.status, 0) << on_terminal.err;
    std::string terminal_text = on_terminal.out;
    // The terminal turns each LF into CR LF.
    for (size_t at; (at = terminal_text.find("\r\n")) != std::string::npos;) terminal_text.erase(at, 1);
    EXPECT_EQ(terminal_text, all + palette_text);
    // With a single block the palette still follows it.
    Finished one = blk({"show", "A.BLK", "--plain", "--block", "2"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, second + palette_text);
}

TEST_F(TamselBlk, GitDiffThroughShowPlainNamesTheChangedRow) {
    if (access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is not installed";
    // A repository of its own, with no user's or system's configuration.
    std::vector<std::string> git_environment = {
        "HOME=" + fs::current_path().string(), "GIT_CONFIG_NOSYSTEM=1", "GIT_AUTHOR_NAME=t",
        "GIT_AUTHOR_EMAIL=t@example.invalid",  "GIT_COMMITTER_NAME=t",  "GIT_COMMITTER_EMAIL=t@example.invalid"};
    auto git = [&](const std::vector<std::string>& args) { return run_program("git", args, "", git_environment); };
    ASSERT_EQ(git({"init", "-q", "repository"}).status, 0);
    // From here on, names are relative to the repository, for this test and for the programs it
    // starts.
    fs::current_path("repository");
    // The two lines the README gives.
    {
        std::ofstream attributes(".gitattributes");
        // The brackets take either case of each letter, since patterns in this file may be matched
        // with case.
        attributes << "*.[bB][lL][kK] diff=tamsel-blk\n";
    }
    // Git runs this command with the name of a temporary file added at the end and compares what
    // it prints in place of the binary contents. The diff can therefore name rows and colours.
    ASSERT_EQ(git({"config", "diff.tamsel-blk.textconv", std::string(TAMSEL_BLK_PROGRAM) + " show --plain"}).status, 0);
    BlockFileImage f = sample_file();
    f.save("FOREST.BLK");
    ASSERT_EQ(git({"add", "FOREST.BLK", ".gitattributes"}).status, 0);
    ASSERT_EQ(git({"commit", "-qm", "first"}).status, 0);
    // Block 3, column 2, row 5 painted with colour 12; entry 9 made brighter.
    f.bank.blocks[2].cells[BlockSide * 2 + 5] = 12;
    f.colours.entries[9].red = 63;
    f.save("FOREST.BLK");
    ASSERT_EQ(git({"commit", "-qam", "second"}).status, 0);

    // -U0 leaves out the unchanged lines around a change, so the lines that start with - or + are
    // the changes and the two file headers.
    Finished diff = git({"diff", "--no-color", "-U0", "HEAD~1", "HEAD"});
    ASSERT_EQ(diff.status, 0) << diff.err;
    std::vector<std::string> removed, added;
    std::istringstream in(diff.out);
    for (std::string line; std::getline(in, line);) {
        // The file headers begin with three signs. A row has hex digits and a colour line a '#',
        // so neither is mistaken for one.
        if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0) continue;
        if (line[0] == '-') removed.push_back(line.substr(1));
        if (line[0] == '+') added.push_back(line.substr(1));
    }
    EXPECT_EQ(diff.out.find("Binary files"), std::string::npos) << diff.out;
    // One painted cell changes one row and one brighter entry changes one palette line: two lines
    // out and two lines in, the row first.
    ASSERT_EQ(added.size(), 2u) << diff.out;
    ASSERT_EQ(removed.size(), 2u) << diff.out;
    // The row: its line number in the text is 1 + 2 * 31 (two blocks before
    // it) + 1 (its label) + 5 (the rows above it) = 69.
    EXPECT_NE(diff.out.find("@@ -69 +69 @@"), std::string::npos) << diff.out;
    std::string row = removed[0];
    ASSERT_EQ(row.size(), size_t(BlockSide));
    // Column 2 of the row becomes 'c', the digit of colour 12; the sample had (6 + 0 + 1) % 16 = 7
    // there. The rest of the line must be equal.
    row[2] = 'c';
    EXPECT_EQ(added[0], row);
    EXPECT_EQ(added[0].substr(0, 2), removed[0].substr(0, 2));
    char entry[16];
    const PaletteEntry& e = f.colours.entries[9];
    std::snprintf(entry, sizeof entry, "#%02x%02x%02x", eight_bit_value(e.red), eight_bit_value(e.green),
                  eight_bit_value(e.blue));
    EXPECT_EQ(added[1], entry);
}

namespace {

// The picture in a PNG: its size and the palette index of each pixel.
bool picture_of(const std::string& name, PngPicture& picture) {
    // The file is closed before the result is returned, also when reading fails. False covers both
    // a missing file and one that is no readable PNG.
    FILE* in = std::fopen(name.c_str(), "rb");
    if (!in) return false;
    std::string error;
    bool read = read_png(in, DefaultPngLimits, picture, error);
    std::fclose(in);
    return read;
}

} // namespace

// The file managers' picture: the 4 x 2 grid of blocks (or the board beside
// the file) at the largest whole scale that fits, every k-th pixel below
// the picture's own size; any name; not a block file: status 1 and nothing
// written.
TEST_F(TamselBlk, ThumbnailFitsTheSizeAndKnowsABlockFileByItsContents) {
    // A name longer than the editor takes, used to show that thumbnail goes by the contents.
    BlockFileImage f = sample_file();
    f.save("gnome-desktop-file-to-thumbnail.blk");
    f.save("WITHBRD.BLK");
    std::string board;
    // An almost empty board with block 5 in row 3, place 2, so one square of the picture has a
    // pattern and the rest must be 0.
    for (int row = 0; row < BoardSide; ++row) board += row == 3 ? "..5.......\n" : "..........\n";
    write_bytes("WITHBRD.BRD", std::vector<uint8_t>(board.begin(), board.end()));
    // The grid is 120 x 60 cells: 256 holds it twice, giving 240 x 120, and 1024 eight times. For
    // 60 every second cell is taken. The board is 300 x 300, so 256 gives 150 x 150 and 600 gives
    // scale 2.
    struct Case {
        const char* input;
        const char* size;
        uint32_t width, height;
        int scale; // cells per pixel side: >0 a pixel is scale cells' square; <0 every -scale-th cell
    } cases[] = {
        {"gnome-desktop-file-to-thumbnail.blk", "256", 240, 120, 2},
        {"gnome-desktop-file-to-thumbnail.blk", "128", 120, 60, 1},
        {"gnome-desktop-file-to-thumbnail.blk", "1024", 960, 480, 8},
        {"gnome-desktop-file-to-thumbnail.blk", "60", 60, 30, -2},
        {"WITHBRD.BLK", "256", 150, 150, -2},
        {"WITHBRD.BLK", "600", 600, 600, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " at " + c.size);
        // "--" ends the options, so the names after it are taken as files whatever they begin
        // with.
        Finished run = blk({"thumbnail", "--", c.input, "out.png", c.size});
        ASSERT_EQ(run.status, 0) << run.err;
        PngPicture picture;
        ASSERT_TRUE(picture_of("out.png", picture));
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.palette.size(), size_t(PaletteEntries));
        EXPECT_EQ(picture.palette[5].red, eight_bit_value(f.colours.entries[5].red)) << "the file's own palette";
        bool on_board = std::string(c.input) == "WITHBRD.BLK";
        for (uint32_t y = 0; y < picture.height; ++y)
            for (uint32_t x = 0; x < picture.width; ++x) {
                // Turns a pixel into a cell. At scale 2, x 7 is cell 3; at -2, where every second
                // cell is kept, x 7 is cell 14.
                uint32_t cx = c.scale > 0 ? x / uint32_t(c.scale) : x * uint32_t(-c.scale);
                uint32_t cy = c.scale > 0 ? y / uint32_t(c.scale) : y * uint32_t(-c.scale);
                int expected = 0;
                if (!on_board) {
                    // Four blocks stand in a row of the grid: cell (95, 40) is in the fourth place
                    // of the second row, so block index 3 + 4 = 7.
                    int b = int(cx / 30 + 4 * (cy / 30));
                    expected = f.bank.blocks[b].cells[BlockSide * (cx % 30) + cy % 30];
                } else if (cx / 30 == 2 && cy / 30 == 3) {
                    expected = f.bank.blocks[4].cells[BlockSide * (cx % 30) + cy % 30];
                }
                ASSERT_EQ(picture.indices[size_t(y) * picture.width + x], expected) << "pixel " << x << ", " << y;
            }
        std::remove("out.png");
    }
    write_bytes("notes.blk", {'h', 'i', '\n'});
    // One byte too short. Info reports such a file and copy would mend it, but thumbnail must
    // refuse it, as its length is how it is told from other files.
    write_bytes("short.blk", std::vector<uint8_t>(BlockFileSize - 1, 0));
    std::filesystem::create_directory("folder.blk");
    for (const char* input : {"notes.blk", "short.blk", "folder.blk", "SHEET.png"}) {
        SCOPED_TRACE(input);
        // The picture is made when its turn comes, from a good block file, so it is a valid PNG
        // that is still no block file.
        if (std::string(input) == "SHEET.png") ASSERT_EQ(blk({"export", "WITHBRD.BLK", "-o", "SHEET.png"}).status, 0);
        Finished run = blk({"thumbnail", input, "out.png", "256"});
        // Status 1 says that the file is of another kind, status 2 that the command was wrong, as
        // with the size 0 below. No picture may be left in either case.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(one_message_line(run.err, std::string(input) + ": not a block file")) << run.err;
        EXPECT_FALSE(std::filesystem::exists("out.png"));
    }
    Finished usage = blk({"thumbnail", "WITHBRD.BLK", "out.png", "0"});
    EXPECT_EQ(usage.status, 2) << usage.err;
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}
