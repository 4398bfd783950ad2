/*
 * Hides or shows the mouse and records the last call, not a nesting count, in
 * editor.pointer_shown.
 */
#include "screen/pointer.h"

#include "blocks/store.h"
#include "devices/input.h"

void hide_pointer() {
    mouse_hide();
    editor.pointer_shown = 0;
}

void show_pointer() {
    mouse_show();
    editor.pointer_shown = 1;
}
