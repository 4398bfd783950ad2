// The keys the editor takes while no prompt waits (undo, the block edits, the
// help): one table of keys and their actions, run by the poll.
#pragma once

#include <cstdint>

// Takes every command key that waits and runs the action of each press that
// has one; returns 0 when an action ended the editor (as the poll's result),
// else 1.
int16_t run_command_keys();
