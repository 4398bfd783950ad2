// The F1 screen's picture: a title, the lines of the inputs (headings and
// input / description pairs) and a footer over a black screen, and the
// editor's screen kept meanwhile to be put back exactly. Which lines there
// are is the help's own business (ui/help_screen.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Which of the EditGrid's two views a line of the help is for.
enum class HelpView : uint8_t { Both, Grid, Board };

// One line of the help: an input and what it does; a line without a
// description is a heading.
struct HelpLine {
    int16_t row;
    const char* input;
    const char* description;
    HelpView view = HelpView::Both;
};

// The editor's screen kept, then the help drawn over it with the lines of
// the view `shown` (and those for both).
void cover_with_help(const HelpLine* lines, size_t count, HelpView shown);

// The editor's screen as it was before cover_with_help.
void take_help_away();
