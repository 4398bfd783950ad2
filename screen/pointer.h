// The mouse driver's hide and show, with pointer_shown kept in step: every
// action that draws hides the pointer first and shows it once at its end.
#pragma once

void hide_pointer();
void show_pointer();

// Hides the pointer for as long as it lives and shows it again once as it
// goes, for an action that draws and has more than one way out.
struct PointerHidden {
    PointerHidden() { hide_pointer(); }
    ~PointerHidden() { show_pointer(); }
    PointerHidden(const PointerHidden&) = delete;
    PointerHidden& operator=(const PointerHidden&) = delete;
};
