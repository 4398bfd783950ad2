// The start-up screen and the program's main loop.
#pragma once

// Opens the 640 x 480 16-colour display, programs the palette, draws the
// whole screen, empties the blocks and shows the pointer. Without the
// display it prints "VGA required to run Tamsel" and ends the process with
// status 1.
void init_screen();
