/*
 * Holds the table that run_command_line walks to declare and run the commands, and builds the
 * number check and the --block option that commands share.
 */
#include "tamsel-blk/commands.h"

#include <charconv>
#include <string>

#include "blocks/store.h"

// A row's index also picks its entry in run_command_line's list of subcommands, and the order of
// rows is the order of names in its messages.
const Command commands[] = {
    {"info", "Tell what a block file holds, and every value out of range", declare_info, run_info},
    {"export", "Write the blocks of a block file as a PNG sheet", declare_export, run_export},
    {"import", "Make a block file from a PNG sheet", declare_import, run_import},
    {"palette", "Print a block file's palette, or replace it from a palette file", declare_palette, run_palette},
    {"show", "Draw the blocks of a block file in the terminal", declare_show, run_show},
    {"copy", "Copy a block file under another name, as the editor reads and saves it", declare_copy, run_copy},
    {"board", "Draw the board of a block file (its NAME.BRD) as a PNG", declare_board, run_board},
    {"thumbnail", "Make the picture a file manager shows for a block file (a freedesktop thumbnailer)",
     declare_thumbnail, run_thumbnail},
};
const int command_count = int(sizeof commands / sizeof commands[0]);

CLI::Validator number_from(int low, int high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            int value = 0;
            const char* end = text.data() + text.size();
            // from_chars takes no leading blanks or plus sign and reports overflow as a problem.
            // Comparing stop with end refuses a tail: for 1 to 8, "8x" stops at the x and fails,
            // while "08" passes as 8.
            auto [stop, problem] = std::from_chars(text.data(), end, value);
            if (problem == std::errc() && stop == end && value >= low && value <= high) return "";
            return text + " is not a number from " + std::to_string(low) + " to " + std::to_string(high);
        },
        "");
}

// The parser writes through the reference later, so block must outlive this call.
CLI::Option* add_block_option(CLI::App& command, int& block, const char* what) {
    return command.add_option("--block", block, what)->check(number_from(1, BlocksInBank))->type_name("K");
}
