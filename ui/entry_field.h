// The keyboard entry field of the prompts: digits, capital letters and blanks,
// Backspace and Enter, echoed in the field with a "^" caret on the row under
// it. The caller draws the prompt and clears the area afterwards.
#pragma once

#include <cstdint>

// Reads up to max_len characters into buffer (max_len + 1 bytes) at the text
// position (row, column), and returns buffer after Enter.
char* read_field(int16_t row, int16_t column, int16_t max_len, char* buffer);
