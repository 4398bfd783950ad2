// The program's command line: --help, --version, or one FOLDER or
// PATH/NAME.BLK to start in. Everything is decided before the window opens.
#pragma once

#include <climits>

enum CommandLineOutcome {
    StartEditor,     // start the editor (in `folder`, loading `file` when set, or offering a copy
                     // of `copy_of`)
    ShowHelp,        // print the help on standard output, status 0
    ShowVersion,     // print the version on standard output, status 0
    RefuseArguments, // print `message` on standard error, status 2
};

constexpr int RefusedStatus = 2;

struct CommandLine {
    CommandLineOutcome outcome;
    char folder[PATH_MAX];        // the folder to start in; empty: the current folder
    char file[PATH_MAX];          // the block file to load at start-up, its name in `folder` as it
                                  // stands there; empty: none
    char copy_of[PATH_MAX];       // a block file in `folder` whose name the editor cannot type, to be
                                  // offered as a copy under a name that fits; empty: none
    char message[PATH_MAX + 512]; // why the arguments were refused, ending in a newline
};

extern CommandLine command_line; // what read_command_line found

// Reads the arguments into `command_line`. Looks at the file system (is
// the argument a folder, does the file exist) but changes nothing.
void read_command_line(int argc, char** argv);

// The texts that --help and --version print.
extern const char* const HelpText;
const char* version_text();
