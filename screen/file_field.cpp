#include "screen/file_field.h"

#include <cstdio>

#include "blocks/store.h"
#include "devices/display.h"
#include "screen/layout.h"

// The name the FileField shows (for the window's title).
static char field_name[sizeof editor.file_name];

// The FileField's brackets with `name` between them.
void show_file_field(const char* name) {
    std::snprintf(field_name, sizeof field_name, "%s", name);
    set_text_colour(FileFieldColour);
    set_text_position(FileBracketsAt.row, FileBracketsAt.column);
    out_text(FileBrackets);
    set_text_position(FileNameAt.row, FileNameAt.column);
    print_text("%s", field_name);
}

void show_file_name() { show_file_field(editor.file_name); }

const char* file_field_name() { return field_name; }

void forget_file_field() { field_name[0] = 0; }

void show_restored_file_name(bool redone) {
    // Redone, a LOAD shows its file as it did; undone, the field is blank
    // when no name had been typed (as at the start and after NEW FILE), else
    // it shows the name that came back.
    show_file_field(redone || editor.name_entry[0] ? editor.file_name : "");
}
