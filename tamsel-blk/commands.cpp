#include "tamsel-blk/commands.h"

const Command commands[] = {
    {"info", "Tell what a block file holds, and every value out of range", declare_info, run_info},
    {"export", "Write the blocks of a block file as a PNG sheet", declare_export, run_export},
    {"import", "Make a block file from a PNG sheet", declare_import, run_import},
    {"palette", "Print a block file's palette, or replace it from a palette file", declare_palette, run_palette},
    {"show", "Draw the blocks of a block file in the terminal", declare_show, run_show},
    {"copy", "Copy a block file under another name, as the editor reads and saves it", declare_copy, run_copy},
};
const int command_count = int(sizeof commands / sizeof commands[0]);

CLI::Option* add_block_option(CLI::App& command, int& block, const char* what) {
    return command.add_option("--block", block, what)->check(CLI::Range(1, 8))->type_name("K");
}
