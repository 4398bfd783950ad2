/*
 * Draws prompts and the typed entry at text positions the callers pass in. The blanking and the
 * caret work one row below the row they are given, whereas a typed character goes on that row
 * itself.
 */
#include "screen/prompts.h"

#include "devices/display.h"

void clear_prompt(const PixelRect& area) {
    set_colour(Black);
    fill_rect(area);
}

void show_prompt_text(TextPosition at, int16_t colour, const char* text) {
    set_text_colour(colour);
    set_text_position(at.row, at.column);
    out_text(text);
}

void show_prompt_name(TextPosition at, int16_t colour, const char* format, const char* name) {
    set_text_position(at.row, at.column);
    set_text_colour(colour);
    print_text(format, name);
}

void place_answer(TextPosition at, int16_t colour) {
    set_text_colour(colour);
    set_text_position(at.row, at.column);
}

void clear_entry_field(int16_t row, int16_t column, int16_t length) {
    set_text_colour(EntryFieldColour);
    for (int16_t i = 0; i < length; ++i) {
        set_text_position(int16_t(row + 1), int16_t(column + i));
        out_text(" ");
    }
}

void show_entry_caret(int16_t row, int16_t column, int16_t length) {
    set_text_colour(EntryFieldColour);
    // With column 65 and length 2 this writes columns 66 to 68, the caret at 67. Growing to length
    // 3 puts a blank on 67, and shrinking to 1 does too.
    set_text_position(int16_t(row + 1), int16_t(column + length - 1));
    out_text(" ^ ");
}

void show_entry_character(int16_t row, int16_t column, char character) {
    set_text_colour(EntryFieldColour);
    set_text_position(row, column);
    print_text("%c", character);
}
