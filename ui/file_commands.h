// The four buttons of the MenuPanel.
#pragma once

#include <cstdint>

// NEW FILE: every block emptied; the palette stays.
void new_file();
// SAVE FILE: the blocks and the palette to NAME.BLK (or NONAME.BLK).
void save_file();
// LOAD FILE: the blocks and the palette from NAME.BLK (or NONAME.BLK).
void load_file();
// QUIT: asks "Quit? (Y/N)"; 0 when the answer is Y, else 1.
int16_t confirm_quit();
// The FileField with file_name between its brackets.
void show_file_name();
