#include "ui/tool_state.h"

EditTools edit_tools = {};
BoardTools board_tools = {};
ShapeTools shape_tools = {};

void reset_tool_state() {
    edit_tools = {};
    board_tools = {};
    shape_tools = {};
}
