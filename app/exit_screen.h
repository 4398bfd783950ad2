// The farewell screen in 80 x 25 colour text mode, shown after Quit.
#pragma once

// Draws the farewell screen and ends the process with status 0.
[[noreturn]] void show_exit_screen();

// The farewell screen without ending the process (steps up to the exit).
void draw_exit_screen();
