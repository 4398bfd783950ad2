// Puts the whole device layer back to its state at program start: no display,
// pointer hidden. For the tests, which run the program many times in one process.
#pragma once

void reset_devices();
