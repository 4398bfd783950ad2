// Every file call of a save and of a load failed in turn: the Nth call of a
// clean run, with EIO and with ENOSPC, once and from then on. Whatever
// fails, the file is the old one or the whole new one (or, where writing
// the old contents back failed too, the result says so and names where both
// are kept), the failure carries its reason, the next clean save leaves no
// temporary file behind, and a load that fails leaves the store as it was.
#include "tests/fixture.h"
#include "tests/temp_folder.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "blocks/board.h"
#include "blocks/palette_work.h"
#include "files/block_file.h"
#include "files/block_image.h"
#include "files/file_calls.h"
#include "files/file_save.h"
#include "screen/file_field.h"
#include "tamsel-blk/command_line.h"
#include "tamsel-blk/file_io.h"
#include "ui/event_poll.h"
#include "ui/file_commands.h"
#include "ui/undo_commands.h"
#include "ui/window_title.h"

namespace {

namespace fs = std::filesystem;

// The injection: the `at`th call fails with `error` (and every later one
// when `from_then_on`); 0 fails none. Calls are counted either way.
struct Injection {
    int at = 0;
    int error = 0;
    bool from_then_on = false;
    int calls = 0;
    std::vector<FileCall> failed; // the calls failed, in order
};
Injection injection;

Injection failing(int at, int error, bool from_then_on) {
    Injection with;
    with.at = at;
    with.error = error;
    with.from_then_on = from_then_on;
    return with;
}

int inject(FileCall call) {
    ++injection.calls;
    bool fails = injection.at > 0 &&
                 (injection.calls == injection.at || (injection.from_then_on && injection.calls > injection.at));
    if (!fails) return 0;
    injection.failed.push_back(call);
    return injection.error;
}

// Runs `operation` with the injection in place; the calls it made.
template <typename Operation>
int run_injected(const Injection& with, Operation operation) {
    injection = with;
    injection.calls = 0;
    injection.failed.clear();
    set_file_fault(inject);
    operation();
    set_file_fault(nullptr);
    return injection.calls;
}

bool failed_a(FileCall call) {
    for (FileCall failed : injection.failed)
        if (failed == call) return true;
    return false;
}

std::string what_failed() {
    std::string text;
    for (FileCall call : injection.failed) text += std::string(text.empty() ? "" : ",") + file_call_name(call);
    return text;
}

// A block file whose every cell is `value`: two of them differ in every
// block, so that a file part one and part the other shows.
std::vector<uint8_t> image_of(int16_t value) {
    BlockBank bank{};
    for (Block& block : bank.blocks)
        for (int16_t& cell : block.cells) cell = value;
    std::vector<uint8_t> image(BlockFileSize);
    encode_block_image(bank, default_palette, image.data());
    return image;
}

const std::vector<uint8_t> OldImage = image_of(7), NewImage = image_of(5);

bool path_exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The names in `folder` besides `except`.
std::vector<std::string> others_in(const fs::path& folder, const std::vector<std::string>& except) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (std::find(except.begin(), except.end(), name) == except.end()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool is_temporary_of(const std::string& name, const std::string& target) {
    std::string stem = "." + target + ".tmp";
    return name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0;
}

// The system's temporary folder for the copies that cannot go beside the
// file: a folder of the test's own, so that what lands there is seen.
void use_temporary_folder(const fs::path& folder) {
#ifdef _WIN32
    _putenv_s("TMP", folder.string().c_str());
    _putenv_s("TEMP", folder.string().c_str());
#else
    setenv("TMPDIR", folder.c_str(), 1);
#endif
}

// Puts the temporary folder's variable back as it was.
class TemporaryFolderKept {
public:
    TemporaryFolderKept() {
        const char* now = std::getenv(Variable);
        had_ = now != nullptr;
        if (had_) value_ = now;
    }
    ~TemporaryFolderKept() {
#ifdef _WIN32
        _putenv_s("TMP", value_.c_str());
        _putenv_s("TEMP", value_.c_str());
#else
        if (had_)
            setenv(Variable, value_.c_str(), 1);
        else
            unsetenv(Variable);
#endif
    }

private:
#ifdef _WIN32
    static constexpr const char* Variable = "TMP";
#else
    static constexpr const char* Variable = "TMPDIR";
#endif
    bool had_ = false;
    std::string value_;
};

enum class Start { NoFile, OldFile, SecondName };

struct SaveCase {
    const char* what;
    Start start;
};

// Makes the case's folder: T.BLK (when there is one) holding the old image;
// with SecondName it is rewritten in place rather than replaced: on POSIX it
// has a second name, on Windows a reader holds it open without letting it
// be replaced.
class SaveStart {
public:
    SaveStart(const fs::path& folder, Start start) : folder_(folder) {
        fs::create_directories(folder / "spare");
        if (start != Start::NoFile) write_bytes((folder / "T.BLK").string(), OldImage);
        if (start != Start::SecondName) return;
#ifdef _WIN32
        holder_.open((folder / "T.BLK").string(), std::ios::binary);
#else
        fs::create_hard_link(folder / "T.BLK", folder / "U.BLK");
#endif
    }
    std::vector<std::string> names() const {
        std::vector<std::string> kept = {"T.BLK", "spare"};
#ifndef _WIN32
        if (path_exists(folder_ / "U.BLK")) kept.push_back("U.BLK");
#endif
        return kept;
    }

private:
    fs::path folder_;
    std::ifstream holder_;
};

// Sets every file in `folder` (and its "spare" folder) two minutes back, as
// a save killed that long ago would have left it.
void age_everything(const fs::path& folder) {
    auto past = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) fs::last_write_time(entry.path(), past, ignored);
    }
}

SaveResult save_target(const fs::path& folder, const std::vector<uint8_t>& image) {
    std::string target = (folder / "T.BLK").string();
    return save_file_contents(target.c_str(), image.data(), image.size());
}

TEST(FaultInjection, ASaveFailedAtAnyCallKeepsTheOldFileOrTheWholeNewOne) {
    const SaveCase cases[] = {
        {"a new file", Start::NoFile},
        {"over a file, by rename", Start::OldFile},
        {"over a file with a second name, in place", Start::SecondName},
    };
    const int errors[] = {EIO, ENOSPC};
    TemporaryFolderKept kept_variable;
    TempFolder base;
    int runs = 0;
    struct {
        int saved = 0, not_durable = 0, damaged = 0, not_saved = 0;
    } outcomes;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A clean run: how many calls there are to fail.
        fs::path clean = base.path() / "clean";
        int calls = 0;
        {
            SaveStart start(clean, c.start);
            use_temporary_folder(clean / "spare");
            SaveResult saved;
            calls = run_injected({}, [&] { saved = save_target(clean, NewImage); });
            ASSERT_TRUE(saved) << std::strerror(saved.error);
            EXPECT_EQ(read_bytes((clean / "T.BLK").string()), NewImage);
            EXPECT_EQ(others_in(clean, start.names()), std::vector<std::string>{});
            EXPECT_EQ(others_in(clean / "spare", {}), std::vector<std::string>{});
        }
        ASSERT_GT(calls, 5) << "the save's calls go through the table";
        std::cout << "[ injected ] " << c.what << ": " << calls << " calls\n";
        for (int at = 1; at <= calls; ++at)
            for (int error : errors)
                for (bool from_then_on : {false, true}) {
                    ++runs;
                    std::string run = std::to_string(runs);
                    SCOPED_TRACE("call " + std::to_string(at) + " fails with " + std::strerror(error) +
                                 (from_then_on ? ", and every later one" : ", once"));
                    fs::path folder = base.path() / run;
                    SaveStart start(folder, c.start);
                    use_temporary_folder(folder / "spare");
                    SaveResult saved;
                    run_injected(failing(at, error, from_then_on), [&] { saved = save_target(folder, NewImage); });
                    SCOPED_TRACE("failed: " + what_failed());

                    std::vector<uint8_t> now = read_bytes((folder / "T.BLK").string());
                    bool was_there = c.start != Start::NoFile;
                    std::vector<std::string> may_stay;
                    ++(saved               ? outcomes.saved
                       : saved.not_durable ? outcomes.not_durable
                       : saved.damaged     ? outcomes.damaged
                                           : outcomes.not_saved);
                    if (saved) {
                        EXPECT_EQ(now, NewImage) << "saved";
                    } else if (saved.not_durable) {
                        EXPECT_NE(saved.error, 0);
                        EXPECT_EQ(now, NewImage) << "in place, not yet durable";
                    } else if (saved.damaged) {
                        EXPECT_NE(saved.error, 0) << "the reason";
                        ASSERT_TRUE(saved.old_kept[0]) << "the old contents are kept somewhere";
                        EXPECT_EQ(read_bytes(saved.old_kept), OldImage) << saved.old_kept;
                        if (saved.new_kept[0]) {
                            EXPECT_EQ(read_bytes(saved.new_kept), NewImage) << saved.new_kept;
                        }
                        may_stay = {fs::path(saved.old_kept).filename().string(),
                                    fs::path(saved.new_kept).filename().string()};
                    } else {
                        EXPECT_NE(saved.error, 0) << "a failure carries its reason";
                        if (was_there) {
                            EXPECT_EQ(now, OldImage) << "not saved: the old file as it was";
                        } else {
                            EXPECT_FALSE(path_exists(folder / "T.BLK")) << "not saved: no file";
                        }
                    }
#ifndef _WIN32
                    if (c.start == Start::SecondName && !saved.damaged) {
                        EXPECT_EQ(read_bytes((folder / "U.BLK").string()), now) << "one file, two names";
                    }
#endif
                    // Only a removal that failed leaves a file behind (or a
                    // damaged file its two copies).
                    for (const fs::path& where : {folder, folder / "spare"})
                        for (const std::string& name : others_in(where, start.names())) {
                            bool kept_copy = std::find(may_stay.begin(), may_stay.end(), name) != may_stay.end();
                            EXPECT_TRUE(kept_copy || failed_a(FileCall::Remove)) << "left behind: " << name;
                        }

                    // The next save, a minute later, cleans what a failed
                    // removal left and saves.
                    age_everything(folder);
                    SaveResult again = save_target(folder, NewImage);
                    EXPECT_TRUE(again) << "the next save: " << std::strerror(again.error);
                    EXPECT_EQ(read_bytes((folder / "T.BLK").string()), NewImage) << "the next save";
                    for (const std::string& name : others_in(folder, start.names()))
                        EXPECT_FALSE(is_temporary_of(name, "T.BLK")) << "left after the next save: " << name;
                }
    }
    std::cout << "[ injected ] " << runs << " failed saves: " << outcomes.saved << " saved all the same, "
              << outcomes.not_durable << " saved but not durable, " << outcomes.not_saved << " not saved, "
              << outcomes.damaged << " damaged with both contents kept\n";
}

// The converter's writes go through the same save; what it says must be
// what happened: the reason, and never "nothing was written" when the new
// file is there.
TEST(FaultInjection, TheConverterSaysWhatAFailedWriteLeft) {
    TemporaryFolderKept kept_variable;
    TempFolder base;
    const std::vector<uint8_t> image = NewImage;
    for (Start start : {Start::OldFile, Start::SecondName}) {
        fs::path clean = base.path() / "clean";
        int calls;
        {
            SaveStart made(clean, start);
            use_temporary_folder(clean / "spare");
            std::string error;
            calls = run_injected({}, [&] { ASSERT_TRUE(write_output((clean / "T.BLK").string(), image, error)); });
        }
        fs::remove_all(clean);
        for (int at = 1; at <= calls; ++at)
            for (bool from_then_on : {false, true}) {
                fs::path folder = base.path() / ("c" + std::to_string(int(start)) + "-" + std::to_string(at) +
                                                 (from_then_on ? "p" : "o"));
                SaveStart made(folder, start);
                use_temporary_folder(folder / "spare");
                std::string error;
                bool written = false;
                run_injected(failing(at, EIO, from_then_on),
                             [&] { written = write_output((folder / "T.BLK").string(), image, error); });
                SCOPED_TRACE("call " + std::to_string(at) + (from_then_on ? " and later ones" : " once") +
                             " failed: " + what_failed());
                std::vector<uint8_t> now = read_bytes((folder / "T.BLK").string());
                if (written) {
                    EXPECT_EQ(now, NewImage);
                    continue;
                }
                EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
                if (now == NewImage) {
                    EXPECT_EQ(error.find("nothing was written"), std::string::npos) << error;
                } else if (now != OldImage) {
                    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
                }
            }
    }
}

// tamsel-blk run in this process with standard output and standard error
// sent to files: its status, and what it said on standard error.
int converter_in_process(std::vector<std::string> words, std::string& said) {
    words.insert(words.begin(), "tamsel-blk");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    int kept_out = dup(1), kept_err = dup(2);
    int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    int status = run_command_line(int(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(kept_out, 1);
    dup2(kept_err, 2);
    close(kept_out);
    close(kept_err);
    std::vector<uint8_t> text = read_bytes(".stderr");
    said.assign(text.begin(), text.end());
    std::remove(".stdout");
    std::remove(".stderr");
    return status;
}

// `tamsel-blk palette --swap` rewrites its file in place through the same
// save: failed at each call in turn, the file is the old one or the whole
// swapped one, and what it says is what happened.
TEST(FaultInjection, APaletteSwapFailedAtAnyCallLeavesTheOldFileOrTheSwappedOne) {
    TemporaryFolderKept kept_variable;
    TempFolder base;
    // Every cell 7: swapping 7 and 5 changes every cell and both entries.
    BlockBank bank;
    Palette colours;
    decode_block_image(OldImage.data(), OldImage.size(), bank, colours);
    ASSERT_TRUE(swap_entries(bank, colours, 7, 5));
    std::vector<uint8_t> swapped(BlockFileSize);
    encode_block_image(bank, colours, swapped.data());
    const std::vector<std::string> words = {"palette", "T.BLK", "--swap", "7,5"};
    for (Start start : {Start::OldFile, Start::SecondName}) {
        fs::path clean = base.path() / ("swap-clean" + std::to_string(int(start)));
        int calls;
        {
            SaveStart made(clean, start);
            use_temporary_folder(clean / "spare");
            std::string said;
            fs::current_path(clean);
            calls = run_injected({}, [&] { ASSERT_EQ(converter_in_process(words, said), 0) << said; });
            EXPECT_EQ(read_bytes("T.BLK"), swapped);
            fs::current_path(base.path());
        }
        ASSERT_GT(calls, 0);
        int refused = 0;
        for (int at = 1; at <= calls; ++at)
            for (bool from_then_on : {false, true}) {
                fs::path folder = base.path() / ("swap" + std::to_string(int(start)) + "-" + std::to_string(at) +
                                                 (from_then_on ? "p" : "o"));
                SaveStart made(folder, start);
                use_temporary_folder(folder / "spare");
                fs::current_path(folder);
                std::string said;
                int status = 0;
                run_injected(failing(at, EIO, from_then_on), [&] { status = converter_in_process(words, said); });
                SCOPED_TRACE("call " + std::to_string(at) + (from_then_on ? " and later ones" : " once") +
                             " failed: " + what_failed());
                std::vector<uint8_t> now = read_bytes("T.BLK");
                fs::current_path(base.path());
                if (status == 0) {
                    EXPECT_EQ(now, swapped);
                    continue;
                }
                ++refused;
                EXPECT_EQ(status, 2);
                EXPECT_NE(said.find(std::strerror(EIO)), std::string::npos) << said;
                if (now == swapped) {
                    EXPECT_EQ(said.find("nothing was written"), std::string::npos) << said;
                } else if (now != OldImage) {
                    EXPECT_NE(said.find("damaged"), std::string::npos) << said;
                }
            }
        EXPECT_GT(refused, 0) << calls << " calls, and no failed one was said";
    }
}

// The store filled with one value, for telling it from a file's.
void fill_store(int16_t value, int16_t level) {
    for (Block& block : block_bank.blocks)
        for (int16_t& cell : block.cells) cell = value;
    for (PaletteEntry& e : palette.entries) e = {level, level, level};
}

struct StoreImage {
    BlockBank bank;
    Palette colours;
    bool operator==(const StoreImage& other) const {
        return std::memcmp(&bank, &other.bank, sizeof bank) == 0 &&
               std::memcmp(&colours, &other.colours, sizeof colours) == 0;
    }
};

StoreImage store_now() { return {block_bank, palette}; }

TEST(FaultInjection, ALoadFailedAtAnyCallLeavesTheStoreAsItWas) {
    // A whole file, and one cut short: read as far as it goes, as the editor
    // always read it, when the read itself does not fail.
    std::vector<uint8_t> whole = NewImage, cut = NewImage;
    cut.resize(10000);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
    } cases[] = {{"a whole file", whole}, {"a file cut short", cut}};
    TempFolder folder;
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes("F.BLK", c.bytes);
        reset_program();
        fill_store(3, 1);
        StoreImage before = store_now();
        int calls = run_injected({}, [] { ASSERT_TRUE(load_block_file("F.BLK")); });
        StoreImage loaded = store_now();
        ASSERT_FALSE(loaded == before) << "the clean load changes the store";
        ASSERT_GT(calls, 1);
        for (int at = 1; at <= calls; ++at)
            for (int error : {EIO, ENOSPC})
                for (bool from_then_on : {false, true}) {
                    ++runs;
                    SCOPED_TRACE("call " + std::to_string(at) + " fails with " + std::strerror(error) +
                                 (from_then_on ? ", and every later one" : ", once"));
                    fill_store(3, 1);
                    bool read = false;
                    run_injected(failing(at, error, from_then_on), [&] { read = load_block_file("F.BLK"); });
                    SCOPED_TRACE("failed: " + what_failed());
                    if (read) {
                        EXPECT_TRUE(store_now() == loaded) << "loaded: the whole file";
                    } else {
                        EXPECT_TRUE(store_now() == before) << "not loaded: the store as it was";
                    }
                    EXPECT_EQ(read, !failed_a(FileCall::Read) && !failed_a(FileCall::Open))
                        << "a failed open or read is a failed load";
                }
    }
    std::cout << "[ injected ] " << runs << " failed loads\n";
}

// What a save takes for its own leftover: the name it gives its temporary
// file for that same file, a plain file, more than a minute old. Anything
// else stays.
TEST(FaultInjection, ASaveRemovesItsOwnLeftoversAndNothingElse) {
    struct Case {
        const char* name;
        bool old;
        bool folder;
        bool removed;
    } cases[] = {
        {".T.BLK.tmpAb12Cd", true, false, true},      // a save of T.BLK killed before its rename
        {".T.BLK.tmpAb12Ce", false, false, false},    // a save that may still run
        {".T.BLK.tmpAb12", true, false, false},       // not the save's pattern
        {".T.BLK.tmpAb12Cd.bak", true, false, false}, // longer
        {".T.BLK.tmp-b12Cd", true, false, false},     // not letters and digits
        {".U.BLK.tmpAb12Cd", true, false, false},     // another file's
#ifndef _WIN32
        {".t.blk.tmpAb12Cd", true, false, false}, // another file's (on Windows, the same name)
#endif
        {"T.BLK.tmpAb12Cd", true, false, false},  // not hidden
        {".T.BLK.oldAb12Cd", true, false, false}, // a copy of old contents: kept
        {".T.BLK.tmpQwErTy", true, true, false},  // a folder
    };
    TempFolder folder;
    write_bytes("T.BLK", OldImage);
    for (const Case& c : cases) {
        if (c.folder)
            fs::create_directory(c.name);
        else
            write_bytes(c.name, OldImage);
    }
    age_everything(".");
    for (const Case& c : cases)
        if (!c.old) write_bytes(c.name, OldImage);
    EXPECT_TRUE(save_target(".", NewImage));
    for (const Case& c : cases) EXPECT_EQ(path_exists(c.name), !c.removed) << c.name;
}

// ---- the editor's SAVE FILE and LOAD FILE when a call fails --------------

constexpr int MenuX = 470, SaveY = 165, LoadY = 200;

class EditorWithFaults : public StartedEditor {
protected:
    TempFolder folder;

    void press(int y, const char* keys) {
        script_keys(keys);
        script_pointer(MenuX, int16_t(y), true);
        handle_event();
        script_pointer(500, 300, false);
        handle_event();
    }
    // A cell painted: the work is unsaved.
    void paint() {
        script_pointer(5 * 40 + 20, 400, true);
        handle_event();
        script_pointer(5, 5, true);
        handle_event();
        script_pointer(500, 300, false);
        handle_event();
        ASSERT_TRUE(work_unsaved());
    }
};

// The first call of `kind` fails with EIO, every later one too when
// `from_then_on`.
FileCall failed_kind;
bool kind_from_then_on;
bool kind_failed_once;
int fail_kind(FileCall call) {
    if (call != failed_kind || (kind_failed_once && !kind_from_then_on)) return 0;
    kind_failed_once = true;
    return EIO;
}
void fail_calls_of(FileCall kind, bool from_then_on) {
    failed_kind = kind;
    kind_from_then_on = from_then_on;
    kind_failed_once = false;
    set_file_fault(fail_kind);
}

TEST_F(EditorWithFaults, ALoadWhoseReadFailsChangesNothingAndSaysSo) {
    write_bytes("ART.BLK", NewImage);
    paint();
    update_window_title();
    std::string title = script_title();
    StoreImage before = store_now();
    int steps = history_usage().undo_steps;

    fail_calls_of(FileCall::Read, false);
    press(LoadY, "art\r");
    set_file_fault(nullptr);
    EXPECT_EQ(text_at(19, 45, 23), "ART.BLK - Not Avaliable");
    EXPECT_TRUE(store_now() == before) << "the work as it was";
    EXPECT_TRUE(work_unsaved()) << "still unsaved, so its recovery copy stays";
    update_window_title();
    EXPECT_EQ(script_title(), title) << "the title keeps its mark and name";
    EXPECT_EQ(text_at(5, 50, 26), "Current File:[           ]") << "FileField unchanged";
    EXPECT_EQ(history_usage().undo_steps, steps) << "no step for a load that did not happen";

    // The file named on the command line, read with an error: no grid
    // titled with the file.
    reset_program();
    init_screen();
    fail_calls_of(FileCall::Read, false);
    load_named_file("ART.BLK");
    set_file_fault(nullptr);
    EXPECT_EQ(text_at(19, 45, 23), "ART.BLK - Not Avaliable");
    EXPECT_STREQ(file_field_name(), "");
    update_window_title();
    EXPECT_STREQ(script_title(), "Tamsel");
}

#ifndef _WIN32
// (Windows has no folder to sync: its move is written through.)
TEST_F(EditorWithFaults, ASaveThatIsNotDurableShowsTheNameAndKeepsTheWorkUnsaved) {
    paint();
    // Through the table: the file's sync is the first Sync, the folder's the
    // second.
    int sync_calls = 0;
    static int* counter;
    counter = &sync_calls;
    set_file_fault([](FileCall call) {
        if (call != FileCall::Sync) return 0;
        return ++*counter == 2 ? EIO : 0;
    });
    press(SaveY, "art\r");
    set_file_fault(nullptr);
    EXPECT_EQ(text_at(19, 45, 30), "ART.BLK - Saved, not synced   ");
    EXPECT_EQ(text_at(5, 50, 22), "Current File:[ART.BLK ") << "the FileField names the file";
    EXPECT_TRUE(work_unsaved()) << "the recovery copy stays until a save is on the disk";
    EXPECT_EQ(read_bytes("ART.BLK").size(), BlockFileSize);

    press(SaveY, "art\r");
    EXPECT_FALSE(work_unsaved()) << "a save that is durable";
}
#endif

#ifndef _WIN32
TEST_F(EditorWithFaults, ASaveThatDamagesTheFileSaysWhereTheOldContentsAre) {
    write_bytes("ART.BLK", OldImage);
    std::filesystem::create_hard_link("ART.BLK", "TWO.BLK"); // rewritten in place
    paint();
    // In place, the write of the new contents stops after a third, and
    // every write after the copy of the old contents fails: they cannot be
    // written back.
    static bool wrote_part;
    wrote_part = false;
    set_file_writer([](int fd, const void* data, size_t length) -> ssize_t {
        if (!wrote_part) {
            wrote_part = true;
            return ::write(fd, data, length / 3);
        }
        errno = EIO;
        return -1;
    });
    static int writes;
    writes = 0;
    set_file_fault([](FileCall call) {
        if (call != FileCall::Write) return 0;
        return ++writes >= 2 ? EIO : 0; // the first write is the copy of the old contents
    });
    press(SaveY, "art\r");
    set_file_fault(nullptr);
    set_file_writer(nullptr);
    EXPECT_EQ(text_at(19, 45, 20), "ART.BLK - Damaged   ");
    std::string kept = text_at(20, 39, 39);
    EXPECT_EQ(kept.substr(0, 22), "Old kept as .ART.BLK.o") << kept;
    std::string name = kept.substr(12, kept.find(' ', 12) - 12);
    EXPECT_EQ(read_bytes(name), OldImage) << name;
    EXPECT_TRUE(work_unsaved());
    EXPECT_EQ(text_at(5, 50, 26), "Current File:[           ]") << "not saved: FileField unchanged";
}
#endif

#ifndef _WIN32
// SAVE FILE with a board, each of its calls failed in turn: the block file
// and the board are each the old file or the whole new one, the board is
// never new beside an old block file, the work counts as saved only when
// both are, and otherwise the PromptArea names the file that failed.
TEST_F(EditorWithFaults, ASaveWithABoardFailedAtAnyCallSaysWhichFileFailed) {
    fs::path state = folder.path() / "state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::string old_board = "1.........\n";
    for (int row = 1; row < BoardSide; ++row) old_board += "..........\n";
    char new_text[BoardTextLength + 1];
    auto start = [&] {
        reset_program();
        init_screen();
        for (const std::string& name : others_in(".", {"state"})) fs::remove(name);
        write_bytes("ART.BLK", OldImage);
        write_bytes("ART.BRD", std::vector<uint8_t>(old_board.begin(), old_board.end()));
        begin_change(); // the work as a step, so that it counts as unsaved
        for (Block& block : block_bank.blocks)
            for (int16_t& cell : block.cells) cell = 5;
        board_place(3, 4) = 8;
        board_place(9, 9) = 2;
        end_change(StepKind::Stroke);
        ASSERT_TRUE(work_unsaved());
        format_board_text(board, new_text);
    };
    start();
    int calls = run_injected({}, [&] { press(SaveY, "art\r"); });
    ASSERT_EQ(read_bytes("ART.BLK"), NewImage);
    ASSERT_EQ(read_bytes("ART.BRD"), std::vector<uint8_t>(new_text, new_text + BoardTextLength));
    ASSERT_FALSE(work_unsaved());
    const std::vector<uint8_t> new_board(new_text, new_text + BoardTextLength);
    const std::vector<uint8_t> old_board_bytes(old_board.begin(), old_board.end());
    for (bool from_then_on : {false, true})
        for (int at = 1; at <= calls; ++at) {
            start();
            run_injected(failing(at, EIO, from_then_on), [&] { press(SaveY, "art\r"); });
            std::string what = "call " + std::to_string(at) + (from_then_on ? " on" : "") + " (" + what_failed() + ")";
            std::vector<uint8_t> blocks = read_bytes("ART.BLK"), board_file = read_bytes("ART.BRD");
            bool blocks_new = blocks == NewImage, board_new = board_file == new_board;
            ASSERT_TRUE(blocks_new || blocks == OldImage) << what;
            ASSERT_TRUE(board_new || board_file == old_board_bytes) << what;
            EXPECT_TRUE(blocks_new || !board_new) << what << ": a new board beside the old blocks";
            if (!work_unsaved()) {
                EXPECT_TRUE(blocks_new && board_new) << what << ": counted as saved";
                continue;
            }
            std::string said = text_at(19, 45, 10);
            if (!blocks_new)
                EXPECT_EQ(said, "ART.BLK - ") << what;
            else if (!board_new)
                EXPECT_EQ(said, "ART.BRD - ") << what;
            else
                EXPECT_TRUE(said == "ART.BLK - " || said == "ART.BRD - ") << what << ": " << said;
            // (A removal failed from then on may leave a temporary file, for
            // the next save to remove.)
            if (!from_then_on)
                for (const std::string& name : others_in(".", {"ART.BLK", "ART.BRD", "state"}))
                    ADD_FAILURE() << what << ": left " << name;
        }
    ::unsetenv("XDG_STATE_HOME");
}
#endif

#ifndef _WIN32
// LOAD FILE of a block file with its board, each call failed in turn: the
// blocks and the board as they were (the block file unread, said as such),
// or the blocks loaded with the board read or left empty and said, never
// the blocks of one file and a board of another.
TEST_F(EditorWithFaults, ALoadWithABoardFailedAtAnyCallKeepsThemTogether) {
    std::string board_file = "..........\n";
    for (int row = 1; row < BoardSide; ++row) board_file += row == 5 ? "...7......\n" : "..........\n";
    write_bytes("ART.BLK", NewImage);
    write_bytes("ART.BRD", std::vector<uint8_t>(board_file.begin(), board_file.end()));
    Board in_file{};
    ASSERT_EQ(parse_board_text(board_file.data(), board_file.size(), in_file).problem, BoardTextProblem::None);
    auto start = [] {
        reset_program();
        init_screen();
        begin_change();
        board_place(1, 1) = 2;
        end_change(StepKind::Stroke);
    };
    start();
    Board before = board;
    StoreImage store_before = store_now();
    int calls = run_injected({}, [&] { press(LoadY, "art\r"); });
    ASSERT_EQ(std::memcmp(&board, &in_file, sizeof board), 0);
    for (bool from_then_on : {false, true})
        for (int at = 1; at <= calls; ++at) {
            start();
            run_injected(failing(at, EIO, from_then_on), [&] { press(LoadY, "art\r"); });
            std::string what = "call " + std::to_string(at) + (from_then_on ? " on" : "") + " (" + what_failed() + ")";
            std::string said = text_at(19, 45, 23);
            Board empty{};
            if (store_now() == store_before) {
                EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0) << what << ": the board changed";
                EXPECT_EQ(said, "ART.BLK - Not Avaliable") << what;
            } else if (std::memcmp(&board, &in_file, sizeof board) != 0) {
                EXPECT_EQ(std::memcmp(&board, &empty, sizeof board), 0) << what << ": the board of another file";
                EXPECT_EQ(said, "ART.BRD - Not Avaliable") << what;
                undo_last_step();
                EXPECT_EQ(std::memcmp(&board, &before, sizeof board), 0) << what << ": undo of the LOAD";
            }
            EXPECT_EQ(read_bytes("ART.BRD"), std::vector<uint8_t>(board_file.begin(), board_file.end())) << what;
        }
}
#endif

} // namespace
