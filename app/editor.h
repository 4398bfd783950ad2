// The editor's main loop.
#pragma once

// The whole program: init_screen, then (when `block_file` is not null) that
// file of the current folder loaded as LOAD FILE loads it, then the poll
// until Quit is confirmed, then the farewell screen, which ends the process.
[[noreturn]] void run_editor(const char* block_file = nullptr);
