// The window's title: "Tamsel", "Tamsel - NAME.BLK" with the FileField's
// name, "*" in front while there are unsaved changes.
#pragma once

// Gives the window its title when the title changed.
void update_window_title();

// At start-up: the title given again, whatever was given before.
void start_window_title();
