// Saving that keeps what the user set up around a file: links, owner, group
// and mode, write protection, a folder or a disk that has no room for a
// second copy, names in another case, and the signals that end the program.
#include "tests/fixture.h"
#include "tests/temp_folder.h"
#include "tests/tiny_filesystem.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "devices/input.h"
#include "files/block_image.h"
#include "files/file_save.h"
#include "ui/event_poll.h"

namespace {

namespace fs = std::filesystem;

constexpr int MenuX = 470, SaveY = 165, LoadY = 200;

// Who makes or owns a file: root, or a user who is not root (the second
// user "nobody" when the tests run as root, else the tests' own user).
enum class Who { Root, User };

uid_t uid_of(Who who) {
    if (who == Who::Root) return 0;
    if (geteuid() != 0) return geteuid();
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

gid_t gid_of(Who who) {
    if (who == Who::Root) return 0;
    if (geteuid() != 0) return getegid();
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

// While it lives, the process acts as `who` (root switches its effective
// user and group and can switch back).
class ActingAs {
public:
    explicit ActingAs(Who who) : switched_(geteuid() == 0 && who == Who::User) {
        if (!switched_) return;
        EXPECT_EQ(setegid(gid_of(who)), 0) << std::strerror(errno);
        EXPECT_EQ(seteuid(uid_of(who)), 0) << std::strerror(errno);
    }
    ~ActingAs() {
        if (!switched_) return;
        EXPECT_EQ(seteuid(0), 0);
        EXPECT_EQ(setegid(0), 0);
    }

private:
    bool switched_;
};

// A block file whose first cell is `marker`: the old files of a case are 7
// (or their own number), what the editor saves is 5.
std::vector<uint8_t> image_with(int marker) {
    BlockBank bank{};
    bank.blocks[0].cells[0] = int16_t(marker);
    std::vector<uint8_t> image(BlockFileSize);
    encode_block_image(bank, default_palette, image.data());
    return image;
}
constexpr int OldMarker = 7, NewMarker = 5;

void old_file(const char* name, mode_t mode, Who owner = Who::User, int marker = OldMarker) {
    write_bytes(name, image_with(marker));
    ASSERT_EQ(chown(name, uid_of(owner), gid_of(owner)), 0) << name << ": " << std::strerror(errno);
    ASSERT_EQ(chmod(name, mode), 0) << name;
}

void make_link(const char* target, const char* name) { ASSERT_EQ(symlink(target, name), 0) << name; }

void make_folder(const char* name) {
    fs::create_directory(name);
    ASSERT_EQ(chmod(name, 0777), 0) << name;
}

// What a name in the case's folder must be afterwards.
constexpr int Absent = 0, SymbolicLink = -1; // besides a marker
constexpr mode_t NewFileMode = 01000000;     // the mode a new file gets
// How a file that was there before came to its new state: a new file put
// in its place, or the same file (inode) rewritten, or not written at all.
enum How { Renamed, Same };
struct FileIs {
    const char* name;
    int contents;   // the marker of its contents, Absent or SymbolicLink
    How how = Same; // for a file that existed before
    int links = 1;  // hard links
    Who owner = Who::User;
    mode_t mode = 0644;
};

enum class Command { Save, Load };

struct Case {
    const char* what;
    void (*setup)(); // in the folder "work", whose parent holds any other folders
    Who saver;
    Command command;
    const char* typed;
    const char* message; // nullptr: the command succeeds
    std::vector<FileIs> files;
    int loaded = 0;              // LOAD: the marker of the file that was read
    bool tiny_disk = false;      // "work" is a 24 kB memory filesystem
    FileWriter writer = nullptr; // an injected fault
};

ssize_t write_that_fails_part_way(int fd, const void* data, size_t length) {
    // The first write of each save puts down a third, the next fails.
    static bool first = true;
    if (first) {
        first = false;
        return ::write(fd, data, length / 3);
    }
    first = true;
    errno = EIO;
    return -1;
}

bool needs_root(const Case& c) {
    if (c.saver == Who::Root || c.tiny_disk) return true;
    for (const FileIs& f : c.files)
        if (f.owner == Who::Root) return true;
    return false;
}

std::vector<std::string> temporary_files_under(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path());
    return found;
}

class SavePolicy : public StartedEditor {
protected:
    TempFolder folder;
    void SetUp() override {
        StartedEditor::SetUp();
        // The second user must be able to reach the cases' folders.
        ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    }
};

TEST_F(SavePolicy, EachCaseKeepsWhatTheUserSetUp) {
    const Case cases[] = {
        {"a plain file",
         [] { old_file("A.BLK", 0640); },
         Who::User,
         Command::Save,
         "a\r",
         nullptr,
         {{"A.BLK", NewMarker, Renamed, 1, Who::User, 0640}}},
        {"no file yet",
         [] {},
         Who::User,
         Command::Save,
         "n\r",
         nullptr,
         {{"N.BLK", NewMarker, Renamed, 1, Who::User, NewFileMode}}},
        {"write-protected file, saved by its owner",
         [] { old_file("C.BLK", 0444); },
         Who::User,
         Command::Save,
         "c\r",
         "C.BLK - Not Avaliable",
         {{"C.BLK", OldMarker, Same, 1, Who::User, 0444}}},
        {"symbolic link to another folder",
         [] {
             make_folder("../art");
             old_file("../art/d.blk", 0644);
             make_link("../art/d.blk", "D.BLK");
         },
         Who::User,
         Command::Save,
         "d\r",
         nullptr,
         {{"D.BLK", SymbolicLink}, {"../art/d.blk", NewMarker, Renamed}}},
        {"a chain of links, each relative to its own folder",
         [] {
             make_folder("../art");
             make_folder("../links");
             old_file("../art/c.blk", 0644);
             make_link("../art/c.blk", "../links/c");
             make_link("../links/c", "CHAIN.BLK");
         },
         Who::User,
         Command::Save,
         "chain\r",
         nullptr,
         {{"CHAIN.BLK", SymbolicLink}, {"../links/c", SymbolicLink}, {"../art/c.blk", NewMarker, Renamed}}},
        {"dangling link",
         [] { make_link("missing.blk", "E.BLK"); },
         Who::User,
         Command::Save,
         "e\r",
         nullptr,
         {{"E.BLK", SymbolicLink}, {"missing.blk", NewMarker, Renamed, 1, Who::User, NewFileMode}}},
        {"a loop of links",
         [] {
             make_link("M.BLK", "L.BLK");
             make_link("L.BLK", "M.BLK");
         },
         Who::User,
         Command::Save,
         "l\r",
         "L.BLK - Not Avaliable",
         {{"L.BLK", SymbolicLink}, {"M.BLK", SymbolicLink}}},
        {"hard link",
         [] {
             old_file("F.BLK", 0644);
             ASSERT_EQ(link("F.BLK", "G.BLK"), 0);
         },
         Who::User,
         Command::Save,
         "f\r",
         nullptr,
         {{"F.BLK", NewMarker, Same, 2}, {"G.BLK", NewMarker, Same, 2}}},
        {"hard link, a write fails part-way",
         [] {
             old_file("F.BLK", 0644);
             ASSERT_EQ(link("F.BLK", "G.BLK"), 0);
         },
         Who::User,
         Command::Save,
         "f\r",
         "F.BLK - Not Avaliable",
         {{"F.BLK", OldMarker, Same, 2}, {"G.BLK", OldMarker, Same, 2}},
         0,
         false,
         write_that_fails_part_way},
        {"another owner, saved by root",
         [] { old_file("H.BLK", 0640, Who::User); },
         Who::Root,
         Command::Save,
         "h\r",
         nullptr,
         {{"H.BLK", NewMarker, Renamed, 1, Who::User, 0640}}},
        {"an owner that cannot be given (a file of root's that the user may write)",
         [] { old_file("I.BLK", 0666, Who::Root); },
         Who::User,
         Command::Save,
         "i\r",
         nullptr,
         {{"I.BLK", NewMarker, Same, 1, Who::Root, 0666}}},
        {"read-only folder",
         [] {
             old_file("B.BLK", 0644);
             ASSERT_EQ(chmod(".", 0555), 0);
         },
         Who::User,
         Command::Save,
         "b\r",
         nullptr,
         {{"B.BLK", NewMarker, Same}}},
        {"disk with room for one copy",
         [] { old_file("K.BLK", 0644); },
         Who::User,
         Command::Save,
         "k\r",
         nullptr,
         {{"K.BLK", NewMarker, Same}},
         0,
         true},
        {"SAVE: the name in another case",
         [] { old_file("forest.blk", 0644); },
         Who::User,
         Command::Save,
         "forest\r",
         nullptr,
         {{"forest.blk", NewMarker, Renamed}, {"FOREST.BLK", Absent}}},
        {"SAVE: the first of two names in another case",
         [] {
             old_file("forest.blk", 0644);
             old_file("Forest.blk", 0644);
         },
         Who::User,
         Command::Save,
         "forest\r",
         nullptr,
         {{"Forest.blk", NewMarker, Renamed}, {"forest.blk", OldMarker}, {"FOREST.BLK", Absent}}},
        {"LOAD: the name in another case",
         [] { old_file("forest.blk", 0644, Who::User, 3); },
         Who::User,
         Command::Load,
         "forest\r",
         nullptr,
         {{"forest.blk", 3}},
         3},
        {"LOAD: the exact name first",
         [] {
             old_file("forest.blk", 0644, Who::User, 3);
             old_file("FOREST.BLK", 0644, Who::User, 4);
         },
         Who::User,
         Command::Load,
         "forest\r",
         nullptr,
         {{"forest.blk", 3}, {"FOREST.BLK", 4}},
         4},
        {"LOAD: no such name in any case",
         [] { old_file("forest2.blk", 0644); },
         Who::User,
         Command::Load,
         "forest\r",
         "FOREST.BLK - Not Avaliable",
         {{"forest2.blk", OldMarker}}},
    };
    const mode_t new_file_mode = [] {
        mode_t mask = umask(0);
        umask(mask);
        return 0666 & ~mask;
    }();

    std::string skipped;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path base = folder.path() / std::to_string(++number), work = base / "work";
        fs::create_directories(work);
        ASSERT_EQ(chmod(base.c_str(), 0777), 0);
        if (needs_root(c) && geteuid() != 0) {
            skipped += std::string(" [") + c.what + ": needs root for a second user or a mount]";
            continue;
        }
        std::unique_ptr<TinyFilesystem> disk;
        if (c.tiny_disk) {
            disk = std::make_unique<TinyFilesystem>(work);
            if (!disk->mounted()) {
                skipped += std::string(" [") + c.what + ": cannot mount a memory filesystem: " + std::strerror(errno) +
                           "]";
                continue;
            }
        }
        ASSERT_EQ(chmod(work.c_str(), 0777), 0);
        fs::current_path(work);
        reset_program();
        init_screen();
        c.setup();
        block_cell(0, 0, 0) = NewMarker; // the work that is saved
        std::vector<ino_t> inodes_before;
        for (const FileIs& f : c.files) {
            struct stat info;
            inodes_before.push_back(lstat(f.name, &info) == 0 ? info.st_ino : 0);
        }
        script_keys(c.typed);
        script_pointer(MenuX, c.command == Command::Save ? SaveY : LoadY, true);
        set_file_writer(c.writer);
        {
            ActingAs saver(c.saver);
            handle_event();
        }
        set_file_writer(nullptr);

        if (c.message) {
            EXPECT_EQ(text_at(19, 45, int(std::strlen(c.message))), c.message);
        } else {
            EXPECT_TRUE(area_is(351, 290, 591, 310, 0)) << "no message: the prompt line is cleared";
        }
        if (c.command == Command::Load) {
            EXPECT_EQ(block_cell(0, 0, 0), c.loaded ? c.loaded : NewMarker) << "loaded";
        }
        for (size_t i = 0; i < c.files.size(); ++i) {
            const FileIs& f = c.files[i];
            SCOPED_TRACE(f.name);
            struct stat info;
            bool exists = lstat(f.name, &info) == 0;
            EXPECT_EQ(exists, f.contents != Absent) << "exists";
            if (!exists || f.contents == Absent) continue;
            if (f.contents == SymbolicLink) {
                EXPECT_TRUE(S_ISLNK(info.st_mode));
                continue;
            }
            if (!S_ISREG(info.st_mode)) {
                ADD_FAILURE() << "not a plain file";
                continue;
            }
            EXPECT_EQ(read_bytes(f.name), image_with(f.contents)) << "bytes";
            if (inodes_before[i]) {
                EXPECT_EQ(info.st_ino == inodes_before[i], f.how == Same)
                    << (f.how == Same ? "the same file" : "a new file renamed into place");
            }
            EXPECT_EQ(info.st_nlink, nlink_t(f.links));
            EXPECT_EQ(info.st_uid, uid_of(f.owner));
            EXPECT_EQ(info.st_gid, gid_of(f.owner));
            EXPECT_EQ(info.st_mode & 07777, f.mode == NewFileMode ? new_file_mode : f.mode);
        }
        EXPECT_EQ(temporary_files_under(base), std::vector<std::string>{});
        fs::current_path(folder.path());
        chmod(work.c_str(), 0755); // for the folder's removal by a user who is not root
    }
    if (!skipped.empty()) GTEST_SKIP() << "not run:" << skipped;
}

// ---- a signal while a save is held in fsync ---------------------------------

int proceed_pipe[2], held_pipe[2];

int fsync_that_waits(int fd) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) return ::fsync(fd); // the folder, after the rename
    char byte = 1;
    (void)!write(held_pipe[1], &byte, 1);
    (void)!read(proceed_pipe[0], &byte, 1);
    return ::fsync(fd);
}

// Whether the process `pid` still runs with `signal` waiting, held.
bool runs_with_signal_pending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    unsigned long long mask = 0;
    bool ended = false;
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            mask |= std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("State:", 0) == 0) ended = line.find('Z') != std::string::npos;
    }
    return !ended && (mask & (1ull << (signal - 1)));
}

TEST(SaveAndSignals, ASignalDuringASaveActsOnceTheSaveHasFinished) {
    struct Case {
        int signal;
        const char* what;
        bool hard_link; // rewritten in place rather than renamed
    } cases[] = {
        {SIGINT, "Ctrl+C during a save by rename", false},
        {SIGTERM, "SIGTERM during a save in place", true},
        {SIGHUP, "SIGHUP during a save by rename", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        write_bytes("S.BLK", image_with(OldMarker));
        if (c.hard_link) {
            ASSERT_EQ(link("S.BLK", "T.BLK"), 0);
        }
        ASSERT_EQ(pipe(proceed_pipe), 0);
        ASSERT_EQ(pipe(held_pipe), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A shell may start tests with SIGINT ignored; the editor runs
            // with the default action, which ends it.
            std::signal(c.signal, SIG_DFL);
            set_file_syncer(fsync_that_waits);
            std::vector<uint8_t> contents = image_with(NewMarker);
            (void)save_file_contents("S.BLK", contents.data(), contents.size());
            _exit(3); // not ended by the signal
        }
        char byte;
        ASSERT_EQ(read(held_pipe[0], &byte, 1), 1) << "the save reaches its fsync";
        ASSERT_EQ(kill(child, c.signal), 0);
        usleep(20000); // time for a signal that is not held to end the child
        EXPECT_TRUE(runs_with_signal_pending(child, c.signal)) << "the signal waits while the save runs";
        ASSERT_EQ(write(proceed_pipe[1], &byte, 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        EXPECT_EQ(read_bytes("S.BLK"), image_with(NewMarker)) << "the save finished first";
        if (c.hard_link) {
            EXPECT_EQ(read_bytes("T.BLK"), image_with(NewMarker));
        }
        std::vector<std::string> names = {"S.BLK"};
        if (c.hard_link) names.push_back("T.BLK");
        EXPECT_EQ(folder_entries(), names) << "no temporary file left";
        for (int fd : {proceed_pipe[0], proceed_pipe[1], held_pipe[0], held_pipe[1]}) close(fd);
    }
}

// A folder whose sync fails with a disk error, as the browser's storage does
// when it refuses: the rename may not have reached the disk.
int folder_sync_fails(int fd) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

TEST(SaveAndFolderSync, ARenameThatCannotBeMadeDurableIsSaidAsSuch) {
    TempFolder folder;
    std::vector<uint8_t> contents = image_with(NewMarker);
    set_file_syncer(folder_sync_fails);
    SaveResult saved = save_file_contents("S.BLK", contents.data(), contents.size());
    set_file_syncer(nullptr);
    EXPECT_FALSE(saved) << "not reported as saved and safe";
    EXPECT_TRUE(saved.not_durable);
    EXPECT_TRUE(saved.replaced());
    EXPECT_FALSE(saved.damaged);
    EXPECT_EQ(saved.error, EIO) << "the result carries the folder sync's error";
    EXPECT_EQ(read_bytes("S.BLK"), contents) << "the new file is in place";
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"S.BLK"}) << "no temporary file left";
}

} // namespace
