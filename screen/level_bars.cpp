/*
 * Draws the three component rows from one table, whose member pointers pick the red, green or blue
 * level out of a palette entry. The full redraw reads current_colour's levels from the palette,
 * while the single-row update takes its level from the caller. Neither sets a text colour, so the
 * numbers appear in the one in force.
 */
#include "screen/level_bars.h"

#include "devices/display.h"

const ComponentLayout component_layouts[3] = {
    {Component::Red, &PaletteEntry::red, "Please enter the RED value (0-63)", Red, Red, RedBarTop, RedBarBottom,
     RedLevelAt},
    {Component::Green, &PaletteEntry::green, "Please enter the GREEN value (0-63)", Green, Green, GreenBarTop,
     GreenBarBottom, GreenLevelAt},
    {Component::Blue, &PaletteEntry::blue, "Please enter the BLUE value (0-63)", Blue, Blue, BlueBarTop, BlueBarBottom,
     BlueLevelAt},
};

void show_level_bar(const ComponentLayout& row, int16_t level) {
    set_colour(Black);
    fill_rect({BarLeft, row.bar_top, BarArea.x2, row.bar_bottom});
    set_colour(row.bar_colour);
    // Level 0 still fills column 57, and level 63 reaches 57 + 63 = 120, the bar area's right
    // edge.
    fill_rect({BarLeft, row.bar_top, int16_t(BarLeft + level), row.bar_bottom});
}

void show_colour_levels() {
    const PaletteEntry& entry = palette.entries[editor.current_colour];
    set_colour(Black);
    fill_rect(BarArea);
    for (const ComponentLayout& component : component_layouts) show_level_bar(component, entry.*component.level);
    set_colour(editor.current_colour);
    fill_rect(ColourSampleFill);
    for (const ComponentLayout& component : component_layouts) {
        set_text_position(component.level_at.row, component.level_at.column);
        print_text(LevelFormat, entry.*component.level);
    }
}

void show_changed_level(const ComponentLayout& row, int16_t level) {
    show_level_bar(row, level);
    set_colour(editor.current_colour);
    fill_rect(ColourSampleFill);
    set_text_position(row.level_at.row, row.level_at.column);
    // The format pads to two characters, so a 9 printed over a 10 leaves no old digit.
    print_text(LevelFormat, level);
}
