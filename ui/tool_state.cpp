#include "ui/tool_state.h"

EditTools edit_tools = {};

void reset_tool_state() { edit_tools = {}; }
