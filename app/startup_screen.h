// The start-up screen and the program's main loop.
#pragma once

// Opens the 640 x 480 16-colour display, programs the palette, draws the
// whole screen, empties the blocks and shows the pointer. Without the
// display it prints "VGA required to run Tamsel" and ends the process with
// status 1.
void init_screen();

// The whole program: init_screen, then (when `block_file` is not null) that
// file of the current folder loaded as LOAD FILE loads it, then the poll
// until Quit is confirmed, then the farewell screen, which ends the process.
[[noreturn]] void run_editor(const char* block_file = nullptr);
