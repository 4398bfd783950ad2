// Tamsel: a block editor for Korrin. Without arguments it starts in the
// current folder; app/command_line.h tells what else it takes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/command_line.h"
#include "app/startup_screen.h"

int main(int argc, char** argv) {
    read_command_line(argc, argv);
    switch (command_line.outcome) {
    case ShowHelp: std::fputs(HelpText, stdout); return 0;
    case ShowVersion: std::fputs(version_text(), stdout); return 0;
    case RefuseArguments: std::fputs(command_line.message, stderr); return RefusedStatus;
    case StartEditor: break;
    }
    if (command_line.folder[0] && ::chdir(command_line.folder) != 0) {
        std::fprintf(stderr, "tamsel: %s: %s\n", command_line.folder, std::strerror(errno));
        return RefusedStatus;
    }
    run_editor(command_line.file[0] ? command_line.file : nullptr);
}
