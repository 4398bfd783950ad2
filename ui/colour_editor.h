// Typing a new red, green or blue level (0..63) for the palette entry of the
// current colour.
#pragma once

#include <cstdint>

#include "screen/level_bars.h"

// Prompts in the PromptArea, reads the level and applies it at once.
void edit_colour_level(Component component);

// The level an entry stands for: leading blanks and tabs skipped, an optional
// sign, decimal digits up to the first other character (none: 0), clamped
// into 0..63.
int16_t level_from_entry(const char* entry);
