#include "ui/colour_editor.h"

#include "devices/input.h"
#include "screen/level_bars.h"
#include "screen/prompts.h"
#include "screen/views.h"
#include "ui/entry_field.h"
#include "ui/undo_commands.h"

int16_t level_from_entry(const char* entry) {
    const char* p = entry;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int value = 0;
    // The entry holds two characters at most; the cap only keeps a longer
    // text from overflowing.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 1000) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    if (value < 0) return 0;
    if (value > HighestLevel) return HighestLevel;
    return int16_t(value);
}

void edit_colour_level(Component component) {
    const ComponentLayout& row = component_layouts[int(component)];
    // The pointer is hidden for the whole entry; pointer_shown keeps its
    // value, since the pointer is shown again below.
    mouse_hide();
    begin_change();
    show_prompt_text(LevelPromptAt, row.prompt_colour, row.prompt);
    show_prompt_text(LevelBracketsAt, row.prompt_colour, LevelBrackets);
    bool entered = read_field(LevelFieldAt.row, LevelFieldAt.column, LevelFieldLength, editor.level_entry);

    clear_prompt();
    if (!entered) {
        // Escape: the level stays, and the step begun above keeps nothing.
        end_change(StepKind::Level);
        mouse_show();
        return;
    }

    PaletteEntry& entry = palette.entries[editor.current_colour];
    int16_t level = level_from_entry(editor.level_entry);
    entry.*row.level = level;
    show_palette_entry(editor.current_colour);
    end_change(StepKind::Level);

    show_changed_level(row, level);
    mouse_show();
}
