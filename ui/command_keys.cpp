#include "ui/command_keys.h"

#include "devices/input.h"
#include "ui/undo_commands.h"

namespace {

// One row of the table: the key (a lower-case letter, a digit, or
// CommandKeyExtended + scan code), exactly the modifiers it needs, and what
// it does. Keys and modifiers without a row do nothing.
struct CommandKeyRow {
    int16_t code;
    uint8_t modifiers;
    void (*action)();
};

// Rows are tested in order; the first that matches acts.
constexpr CommandKeyRow command_key_rows[] = {
    {'z', ModifierCtrl, undo_last_step},
    {'y', ModifierCtrl, redo_last_step},
    {'z', ModifierCtrl | ModifierShift, redo_last_step},
    {0, 0, nullptr}, // end of the table
};

} // namespace

int16_t run_command_keys() {
    CommandKey key;
    while (take_command_key(key)) {
        if (!key.pressed) continue;
        for (const CommandKeyRow& row : command_key_rows) {
            if (row.action == nullptr) break;
            if (row.code == key.code && row.modifiers == key.modifiers) {
                row.action();
                break;
            }
        }
    }
    return 1;
}
