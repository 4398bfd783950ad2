// The FileField: the name of the block file the work was last saved to or
// loaded from, between its brackets.
#pragma once

// The FileField with file_name between its brackets.
void show_file_name();
// The name the FileField shows now (empty when it shows none).
const char* file_field_name();
// At start-up: the FileField shows no name.
void forget_file_field();
// The FileField after an undo (redone false) or a redo of a LOAD or a
// recovery: the name that came back.
void show_restored_file_name(bool redone);
// The FileField showing `name` between its brackets.
void show_file_field(const char* name);
