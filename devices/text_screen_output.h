// Writes the 80 x 25 text screen to a stream, so that what the program shows
// in text mode at its end stays visible after the window closes.
#pragma once

#include <cstdio>

// Writes surface.text_cells to `out` as UTF-8. The rows written are those up
// to the last row holding a non-blank character, and never fewer than the
// first 13 (the rows the program's closing screen uses). A blank is a space
// or code 0; a blank's colour does not show, so it does not extend the rows.
//
// terminal_columns: the width of the terminal `out` goes to, 0 when it is
// no terminal.
// - 0: the rows as plain lines without trailing blanks, each ending in "\n",
//   without escape codes.
// - 80 or more: clears the terminal, draws the rows (without trailing
//   blanks, separated by "\r\n") with each character in its text colour as
//   an ANSI colour on a black background, resets the attributes and leaves
//   the cursor at the surface's console cursor.
// - fewer than 80: the screen would wrap into noise; the plain lines, each
//   cut at the terminal's width and ending in "\r\n".
void write_text_screen(FILE* out, int terminal_columns);
