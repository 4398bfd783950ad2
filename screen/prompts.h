// The PromptArea's drawing: the prompts and messages of the file commands,
// the level entry and the recovery question, and the entry field's typed
// characters and caret. The callers decide what is asked and when; they
// hide and show the pointer around it.
#pragma once

#include <cstdint>

#include "screen/layout.h"

// The PromptArea, or a line of it, in black.
void clear_prompt(const PixelRect& area = PromptArea);

// `text` from `at` in `colour`. The text position is left after it, so that
// a key's echo that follows (the Y/N answers) comes right behind.
void show_prompt_text(TextPosition at, int16_t colour, const char* text);

// show_prompt_text of `format` with one name in it.
void show_prompt_name(TextPosition at, int16_t colour, const char* format, const char* name);

// The text position (and the colour of the echo) for a one-key answer.
void place_answer(TextPosition at, int16_t colour);

// The entry field of `length` characters under the line `row` from
// `column`: its line blanked in the field's colour.
void clear_entry_field(int16_t row, int16_t column, int16_t length);

// The caret under the field's `length`th character, the blanks either side
// wiping out the caret of the previous length whichever way it moved.
void show_entry_caret(int16_t row, int16_t column, int16_t length);

// The field's character at `column` (a blank takes one back).
void show_entry_character(int16_t row, int16_t column, char character);
