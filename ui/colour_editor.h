// Typing a new red, green or blue level (0..63) for the palette entry of the
// current colour.
#pragma once

#include <cstdint>

#include "blocks/layout.h"
#include "blocks/store.h"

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

// Prompts in the PromptArea, reads the level and applies it at once.
void edit_colour_level(Component component);

// The level an entry stands for: leading blanks and tabs skipped, an optional
// sign, decimal digits up to the first other character (none: 0), clamped
// into 0..63.
int16_t level_from_entry(const char* entry);
