// Ending the process.
#pragma once

// Shows the final screen on the real desktop (the window closes, the
// farewell text goes to standard output) and ends the process with the given
// status. Files are the caller's to close first (app/exit_screen.cpp closes
// a block file still open).
[[noreturn]] void process_exit(int status);
