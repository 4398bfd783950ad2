// tamsel-blk: block files to and from PNG pictures and palette files, and a
// look at them, from the command line; the editor's own file code, no window.
#include "devices/console.h"
#include "tamsel-blk/command_line.h"

int main(int argc, char** argv) {
    // Block files and pictures pass through standard input and output as
    // bytes.
    use_binary_standard_streams();
    // Names and messages are UTF-8 (the programs' code page), also in a
    // console.
    use_utf8_console_output();
    return run_command_line(argc, argv);
}
