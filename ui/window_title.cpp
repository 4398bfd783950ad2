/*
 * Builds the title and hands it to the window only when it differs from the last one given.
 */
#include "ui/window_title.h"

#include <cstdio>
#include <cstring>

#include "devices/input.h"
#include "screen/file_field.h"
#include "ui/undo_commands.h"

constexpr const char* TitleStem = "Tamsel";

static char given_title[64]; // the title given to the window last

void update_window_title() {
    char title[sizeof given_title];
    const char* name = file_field_name();
    std::snprintf(title, sizeof title, "%s%s%s%s", work_unsaved() ? "*" : "", TitleStem, name[0] ? " - " : "", name);
    if (std::strcmp(title, given_title) == 0) return;
    std::memcpy(given_title, title, sizeof title);
    set_window_title(title);
}

void start_window_title() {
    // A built title holds at least the stem, so it differs from this and is set.
    given_title[0] = 0;
    update_window_title();
}
