// The four buttons of the MenuPanel.
#pragma once

#include <cstdint>

#include "blocks/history.h"

// NEW FILE: every block emptied; the palette stays.
void new_file();
// SAVE FILE: the blocks and the palette to NAME.BLK (or NONAME.BLK).
void save_file();
// LOAD FILE: the blocks and the palette from NAME.BLK (or NONAME.BLK).
void load_file();
// LOAD FILE without its prompt, for a file named on the command line:
// `name` (1 to 8 letters, digits or blanks and ".BLK", any case) is opened
// as it stands in the current folder; name_entry and the FileField take it
// in upper case, as the prompt would have typed it.
void load_named_file(const char* name);
// QUIT: asks "Quit? (Y/N)"; 0 when the answer is Y, else 1.
int16_t confirm_quit();
