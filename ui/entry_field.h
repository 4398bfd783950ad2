// The keyboard entry field of the prompts: digits, capital letters and blanks,
// Backspace, Enter and Escape, echoed in the field with a "^" caret on the row
// under it. The caller draws the prompt and clears the area afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest field a prompt may ask for.
constexpr int16_t LongestField = 16;

// What Tab completes a field's text to: the `nth` (0 ...) text that begins
// with `start`, into `out` of `size` bytes; false when there is none.
using FieldCompletion = bool (*)(const char* start, int nth, char* out, size_t size);

// Reads up to max_len characters (at most LongestField) at the text position
// (row, column). After Enter the text goes into buffer (max_len + 1 bytes)
// and buffer is returned; after Escape the prompt is cancelled: nullptr, and
// buffer is left as it was. Keys without a character (the 0 and the scan
// code after it) are ignored, as are all other keys that show nothing.
// With `complete`, Tab replaces the text typed so far by the first text that
// begins with it, and each Tab after that by the next one (round again past
// the last); any other key ends the round. Without it Tab shows nothing.
char* read_field(int16_t row, int16_t column, int16_t max_len, char* buffer, FieldCompletion complete = nullptr);
