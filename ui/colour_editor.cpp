#include "ui/colour_editor.h"

#include "devices/display.h"
#include "devices/input.h"
#include "screen/level_bars.h"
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
    set_text_position(LevelPromptAt.row, LevelPromptAt.column);
    set_text_colour(row.prompt_colour);
    out_text(row.prompt);
    set_text_position(LevelBracketsAt.row, LevelBracketsAt.column);
    out_text(LevelBrackets);
    bool entered = read_field(LevelFieldAt.row, LevelFieldAt.column, LevelFieldLength, editor.level_entry);

    set_colour(Black);
    fill_rect(PromptArea);
    if (!entered) {
        // Escape: the level stays, and the step begun above keeps nothing.
        end_change(StepKind::Level);
        mouse_show();
        return;
    }

    PaletteEntry& entry = palette.entries[editor.current_colour];
    int16_t level = level_from_entry(editor.level_entry);
    entry.*row.level = level;
    remap_palette(editor.current_colour, palette_value(entry));
    end_change(StepKind::Level);

    show_level_bar(row, level);
    set_colour(editor.current_colour);
    fill_rect(ColourSampleFill);
    set_text_position(row.level_at.row, row.level_at.column);
    print_text(LevelFormat, level);
    mouse_show();
}
