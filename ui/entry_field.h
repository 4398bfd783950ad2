// The keyboard entry field of the prompts: digits, capital letters and blanks,
// Backspace, Enter and Escape, echoed in the field with a "^" caret on the row
// under it. The caller draws the prompt and clears the area afterwards.
#pragma once

#include <cstdint>

// The longest field a prompt may ask for.
constexpr int16_t LongestField = 16;

// Reads up to max_len characters (at most LongestField) at the text position
// (row, column). After Enter the text goes into buffer (max_len + 1 bytes)
// and buffer is returned; after Escape the prompt is cancelled: nullptr, and
// buffer is left as it was. Keys without a character (the 0 and the scan
// code after it) are ignored, as are all other keys that show nothing.
char* read_field(int16_t row, int16_t column, int16_t max_len, char* buffer);
