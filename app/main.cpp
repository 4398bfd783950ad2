// Tamsel: a block editor for Korrin. Without arguments it starts in the
// current folder; app/command_line.h tells what else it takes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/command_line.h"
#include "app/startup_screen.h"
#include "devices/platform.h"
#include "ui/recovery_keeper.h"

// A refusal goes to standard error; started from a file manager or a menu,
// standard error is no terminal and nobody reads it, so the same words are
// shown in a message box as well.
static int refuse(const char* message) {
    std::fputs(message, stderr);
    if (!isatty(2)) {
        char text[sizeof command_line.message];
        std::snprintf(text, sizeof text, "%s", message);
        size_t length = std::strlen(text);
        if (length > 0 && text[length - 1] == '\n') text[length - 1] = 0;
        platform_show_message("Tamsel cannot start", text);
    }
    return RefusedStatus;
}

int main(int argc, char** argv) {
    read_command_line(argc, argv);
    switch (command_line.outcome) {
    case ShowHelp: std::fputs(HelpText, stdout); return 0;
    case ShowVersion: std::fputs(version_text(), stdout); return 0;
    case RefuseArguments: return refuse(command_line.message);
    case StartEditor: break;
    }
    if (command_line.folder[0] && ::chdir(command_line.folder) != 0) {
        std::snprintf(command_line.message, sizeof command_line.message, "tamsel: %s: %s\n", command_line.folder,
                      std::strerror(errno));
        return refuse(command_line.message);
    }
    // The copy is made for the folder the editor works in, and before the
    // window's threads start, so that they leave the ending signals to it.
    prepare_recovery();
    run_editor(command_line.file[0] ? command_line.file : nullptr);
}
