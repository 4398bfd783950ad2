#include "ui/tool_state.h"

EditTools edit_tools = {};
BoardTools board_tools = {};

void reset_tool_state() {
    edit_tools = {};
    board_tools = {};
}
