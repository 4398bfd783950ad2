/*
 * Answers the console questions with isatty and ioctl, and leaves empty the calls that need no
 * work here.
 */
#include "devices/console.h"

#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

void connect_console() {}

bool stream_is_connected(FILE*) { return true; }

bool stream_is_terminal(FILE* stream) { return isatty(fileno(stream)); }

int terminal_columns() {
    if (!isatty(STDOUT_FILENO)) return 0;
    winsize size{};
    // The call can succeed and still report 0 columns, so both cases are tested.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

void use_binary_standard_streams() {}

void use_utf8_console_output() {} // a terminal takes the bytes it is given

void ignore_lost_output_reader() { std::signal(SIGPIPE, SIG_IGN); }
