/*
 * Defines and resets the tools' shared state; palette_tools is spelled out because from and target
 * start at -1.
 */
#include "ui/tool_state.h"

EditTools edit_tools = {};
BoardTools board_tools = {};
ShapeTools shape_tools = {};
PaletteTools palette_tools = {PaletteWork::None, false, -1, -1, PaletteWork::None, false, false, false, false};

void reset_tool_state() {
    edit_tools = {};
    board_tools = {};
    shape_tools = {};
    palette_tools = {PaletteWork::None, false, -1, -1, PaletteWork::None, false, false, false, false};
}
