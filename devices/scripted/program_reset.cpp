// The whole program put back to its start, for the programs that run the
// editor's code many times in one process on this backend.
#include "blocks/reset.h"
#include "devices/reset.h"
#include "devices/scripted/script.h"
#include "ui/tool_state.h"

void reset_program() {
    reset_devices();
    script_reset();
    reset_store();
    reset_tool_state();
}
