// The ComponentSliders: the table of the three component rows and their
// drawing, the bars, the ColourSample and the level numbers.
#pragma once

#include <cstdint>

#include "blocks/store.h"
#include "screen/layout.h"

enum class Component { Red, Green, Blue };

// One row of the ComponentSliders.
struct ComponentLayout {
    Component component;
    int16_t PaletteEntry::*level; // the level this row shows and edits
    const char* prompt;
    int16_t prompt_colour;
    int16_t bar_colour;
    int16_t bar_top, bar_bottom;
    TextPosition level_at; // the two-character level number
};

extern const ComponentLayout component_layouts[3];

// The bar of one component row at `level`: the row's part of the bar area in
// black, then level + 1 columns in the bar's colour.
void show_level_bar(const ComponentLayout& row, int16_t level);

// The three component bars, the ColourSample and the three level numbers
// for current_colour. Neither hides nor shows the pointer.
void show_colour_levels();

// After one component of current_colour took `level`: its bar, the
// ColourSample and its level number.
void show_changed_level(const ComponentLayout& row, int16_t level);
