// Tamsel: a block editor for Korrin. Without arguments it starts in the
// current folder; app/command_line.h tells what else it takes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/command_line.h"
#include "app/editor.h"
#include "app/startup_screen.h"
#include "devices/console.h"
#include "devices/platform.h"
#include "ui/copy_offer.h"
#include "ui/recovery_keeper.h"

// What the program says before its window goes to the stream it belongs
// to, and also into a message box where nobody would read it there: a
// refusal whenever standard error is no terminal (started from a file
// manager, a menu or Explorer), the help and the version when standard
// output leads nowhere (a Windows program started from Explorer, which has
// no console to write to).
static void tell(FILE* stream, const char* text, const char* title) {
    bool connected = stream_is_connected(stream);
    if (connected) {
        std::fputs(text, stream);
        std::fflush(stream);
    }
    bool unread = stream == stderr ? !stream_is_terminal(stream) : !connected;
    if (!unread) return;
    std::string shown = text;
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    platform_show_message(title, shown.c_str());
}

static int refuse(const char* message) {
    tell(stderr, message, "Tamsel cannot start");
    return RefusedStatus;
}

int main(int argc, char** argv) {
    connect_console();
    read_command_line(argc, argv);
    switch (command_line.outcome) {
    case ShowHelp: tell(stdout, HelpText, "Tamsel"); return 0;
    case ShowVersion: tell(stdout, version_text(), "Tamsel"); return 0;
    case RefuseArguments: return refuse(command_line.message);
    case StartEditor: break;
    }
    if (command_line.folder[0] && ::chdir(command_line.folder) != 0) {
        std::snprintf(command_line.message, sizeof command_line.message, "tamsel: %s: %s\n", command_line.folder,
                      std::strerror(errno));
        return refuse(command_line.message);
    }
    if (command_line.copy_of[0]) {
        // Asked where the user reads the words: on the terminal the program
        // was started from, else in a message box.
        char copy[FittingNameSize];
        bool on_terminal = stream_is_terminal(stderr);
        switch (offer_copy(command_line.copy_of, on_terminal, copy, command_line.message,
                           sizeof command_line.message - 16)) {
        case CopyOffer::Made: std::snprintf(command_line.file, sizeof command_line.file, "%s", copy); break;
        case CopyOffer::Cancelled: return RefusedStatus;
        case CopyOffer::Failed:
        case CopyOffer::NoName: {
            std::string message = std::string("tamsel: ") + command_line.message + "\n";
            return refuse(message.c_str());
        }
        }
    }
    // The copy is made for the folder the editor works in, and before the
    // window's threads start, so that they leave the ending signals to it.
    prepare_recovery();
    run_editor(command_line.file[0] ? command_line.file : nullptr);
}
