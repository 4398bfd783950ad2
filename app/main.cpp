// Tamsel: a block editor for Korrin. Without arguments it starts in the
// current folder; app/command_line.h tells what else it takes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/command_line.h"
#include "app/startup_screen.h"
#include "devices/console.h"

int main(int argc, char** argv) {
    connect_console();
    read_command_line(argc, argv);
    switch (command_line.outcome) {
    case ShowHelp: show_text(stdout, HelpText); return 0;
    case ShowVersion: show_text(stdout, version_text()); return 0;
    case RefuseArguments: show_text(stderr, command_line.message); return RefusedStatus;
    case StartEditor: break;
    }
    if (command_line.folder[0] && ::chdir(command_line.folder) != 0) {
        char message[sizeof command_line.folder + 256];
        std::snprintf(message, sizeof message, "tamsel: %s: %s\n", command_line.folder, std::strerror(errno));
        show_text(stderr, message);
        return RefusedStatus;
    }
    run_editor(command_line.file[0] ? command_line.file : nullptr);
}
