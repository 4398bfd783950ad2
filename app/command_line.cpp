#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <strings.h>
#include <sys/stat.h>

#include "files/block_file.h"
#include "files/file_access.h"

#ifndef TAMSEL_VERSION
#define TAMSEL_VERSION "unknown"
#endif

CommandLine command_line;

const char* const HelpText =
    "Usage: tamsel [FOLDER | PATH/NAME.BLK]\n"
    "       tamsel --help | --version\n"
    "\n"
    "Edits the eight blocks and the palette of a Korrin block file in a\n"
    "640 x 480 window. With no argument the editor starts in the current\n"
    "folder; with a FOLDER it starts there; with a block file it starts in\n"
    "the file's folder and loads the file. The editor can only name files of\n"
    "1 to 8 letters, digits or blanks followed by .BLK: a block file of any\n"
    "other name is offered as a copy under a name that fits (FORESTOL.BLK\n"
    "for forest-old.blk), which is then opened.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

static const char* const UsageText =
    "Usage: tamsel [FOLDER | PATH/NAME.BLK]\n"
    "Try 'tamsel --help' for more information.\n";

const char* version_text() { return "tamsel " TAMSEL_VERSION "\n"; }

static void refuse(const char* format, const char* what, const char* reason, bool with_usage) {
    command_line.outcome = RefuseArguments;
    int n = std::snprintf(command_line.message, sizeof command_line.message, format, what, reason);
    if (with_usage && n >= 0 && size_t(n) < sizeof command_line.message)
        std::snprintf(command_line.message + n, sizeof command_line.message - size_t(n), "%s", UsageText);
}

static bool copy_path(char* to, const char* from) {
    size_t length = std::strlen(from);
    if (length >= PATH_MAX) return false;
    std::memcpy(to, from, length + 1);
    return true;
}

// A file that may be offered as a copy: a block file by its extension
// (.BLK in any case) or by its size.
static bool looks_like_block_file(const char* name, const struct stat& info) {
    size_t length = std::strlen(name);
    return (length >= 4 && strcasecmp(name + length - 4, ".blk") == 0) ||
           (S_ISREG(info.st_mode) && size_t(info.st_size) == BlockFileSize);
}

// One argument: a folder to start in, or a block file to load.
static void take_start_path(const char* path) {
    struct stat info;
    if (::stat(path, &info) != 0) {
        refuse("tamsel: %s: %s\n", path, std::strerror(errno), false);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        if (!copy_path(command_line.folder, path)) refuse("tamsel: %s: %s\n", path, std::strerror(ENAMETOOLONG), false);
        return;
    }
    const char* slash = last_path_separator(path);
    const char* name = slash ? slash + 1 : path;
    bool fits = fits_editor_name(name);
    if (!fits && !looks_like_block_file(name, info)) {
        refuse("tamsel: %s: %s\n", path,
               "the editor cannot use this name: it takes 1 to 8 letters, digits or blanks\n"
               "followed by .BLK. tamsel-blk can copy the file under a name that fits:\n"
               "  tamsel-blk copy FILE -o NAME.BLK",
               false);
        return;
    }
    // A block file of another name is offered as a copy once the editor is
    // in its folder (app/main.cpp).
    if (!copy_path(fits ? command_line.file : command_line.copy_of, name)) {
        refuse("tamsel: %s: %s\n", path, std::strerror(ENAMETOOLONG), false);
        return;
    }
    if (slash) {
        // "/NAME.BLK" (and "C:\NAME.BLK", "C:NAME.BLK") lies in a root folder
        // or a drive's current one; the folder part then keeps its separator.
        bool root = slash == path || *slash == ':' || slash[-1] == ':';
        size_t folder_length = size_t(slash - path) + (root ? 1 : 0);
        std::memcpy(command_line.folder, path, folder_length);
        command_line.folder[folder_length] = 0;
    }
}

void read_command_line(int argc, char** argv) {
    command_line.outcome = StartEditor;
    command_line.folder[0] = 0;
    command_line.file[0] = 0;
    command_line.copy_of[0] = 0;
    command_line.message[0] = 0;

    static const option options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // The messages are the program's own, so that they have one shape;
    // optind 0 makes getopt start afresh on every call.
    opterr = 0;
    optind = 0;
    bool help = false, version = false;
    for (;;) {
        int option = getopt_long(argc, argv, "hV", options, nullptr);
        if (option == -1) break;
        if (option == 'h') {
            help = true;
        } else if (option == 'V') {
            version = true;
        } else {
            char shown[3] = {'-', char(optopt), 0};
            // A long option is named as it was given; a short one on its
            // own, even inside a cluster such as -hx.
            const char* given = argv[optind - 1];
            const char* what = std::strncmp(given, "--", 2) == 0 || optopt == 0 ? given : shown;
            refuse("tamsel: %s: %s\n", what, "unknown option", true);
            return;
        }
    }
    if (help) {
        command_line.outcome = ShowHelp;
        return;
    }
    if (version) {
        command_line.outcome = ShowVersion;
        return;
    }
    int left = argc - optind;
    if (left > 1) {
        refuse("tamsel: %s%s\n", "too many arguments: one folder or block file at most", "", true);
        return;
    }
    if (left == 1) take_start_path(argv[optind]);
}
