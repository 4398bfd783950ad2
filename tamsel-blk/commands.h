// The commands of tamsel-blk, one file each, and the one table that names
// them. Each command declares its options on its own CLI11 subcommand
// (bound to values of its file) and then runs with what was parsed.
#pragma once

#include <CLI/CLI.hpp>

struct Command {
    const char* name;
    const char* summary;
    void (*declare)(CLI::App& command); // its arguments and options, with their help
    int (*run)();                       // runs it; the exit status (tamsel-blk/report.h)
};

extern const Command commands[];
extern const int command_count;

void declare_info(CLI::App& command);
int run_info();
void declare_export(CLI::App& command);
int run_export();
void declare_import(CLI::App& command);
int run_import();
void declare_palette(CLI::App& command);
int run_palette();
void declare_show(CLI::App& command);
int run_show();
void declare_copy(CLI::App& command);
int run_copy();
void declare_board(CLI::App& command);
int run_board();
void declare_thumbnail(CLI::App& command);
int run_thumbnail();

// A check that an option's value is a whole number from `low` to `high`;
// otherwise it says "x is not a number from 1 to 8".
CLI::Validator number_from(int low, int high);

// The --block K option of a command: 1..8, as the editor numbers blocks.
CLI::Option* add_block_option(CLI::App& command, int& block, const char* what);
