#include "ui/entry_field.h"

#include <cstring>

#include "devices/input.h"
#include "devices/key_codes.h"
#include "screen/layout.h"
#include "screen/prompts.h"

static bool accepted(int16_t key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == ' '; }

char* read_field(int16_t row, int16_t column, int16_t max_len, char* buffer, FieldCompletion complete) {
    if (max_len > LongestField) max_len = LongestField;
    // Typed into a copy of its own, so that a cancelled prompt leaves the
    // caller's buffer (a name or level of before) untouched.
    char typed[LongestField + 1] = {};
    clear_entry_field(row, column, max_len);
    int16_t length = 0;
    // The text the Tabs of a round complete, and which completion is shown.
    char start[LongestField + 1] = {};
    int completion = -1;
    for (;;) {
        show_entry_caret(row, column, length);

        int16_t key = to_upper(read_key());
        if (key == ExtendedKey) {
            // The scan code that follows belongs to the same key: taken as
            // a code of its own it would type a letter (Up is 72, "H").
            read_key();
            continue;
        }
        if (key == EscapeKey) return nullptr;
        if (key == TabKey && complete) {
            if (completion < 0) {
                std::memcpy(start, typed, size_t(length));
                start[length] = 0;
            }
            char found[LongestField + 1];
            if (!complete(start, completion + 1, found, sizeof found) || std::strlen(found) > size_t(max_len)) continue;
            ++completion;
            int16_t found_length = int16_t(std::strlen(found));
            for (int16_t i = 0; i < max_len; ++i) {
                char shown = i < found_length ? found[i] : ' ';
                if (i < found_length || i < length) show_entry_character(row, int16_t(column + i), shown);
            }
            std::memcpy(typed, found, size_t(found_length) + 1);
            length = found_length;
            // The caret may jump: its whole row, the cell past the field
            // where a full field's caret stands included, is drawn again.
            clear_entry_field(row, column, int16_t(max_len + 1));
            continue;
        }
        completion = -1;
        if (key == BackspaceKey) {
            if (length > 0) --length;
            if (length < max_len) show_entry_character(row, int16_t(column + length), ' ');
        } else if (accepted(key) && length < max_len) {
            typed[length] = char(key);
            show_entry_character(row, int16_t(column + length), char(key));
            ++length;
        }
        if (key == EnterKey) {
            for (int16_t i = 0; i < length; ++i) buffer[i] = typed[i];
            buffer[length] = 0;
            return buffer;
        }
    }
}
