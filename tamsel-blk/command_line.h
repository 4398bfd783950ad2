// The whole of tamsel-blk but its start: the command line parsed against the
// table of commands, the chosen command run, every way it can end turned
// into a message and an exit status (tamsel-blk/report.h).
#pragma once

// Runs tamsel-blk with `argv` (argv[0] the program's name) and returns its
// exit status. Expects standard input and output in binary mode.
int run_command_line(int argc, char** argv);
