// Ending the process.
#pragma once

// Closes every file the program still has open, shows the final screen on
// the real desktop (the window closes, the farewell text goes to standard
// output) and ends the process with the given status.
[[noreturn]] void process_exit(int status);
