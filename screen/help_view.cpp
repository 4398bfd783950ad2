/*
 * Covers the editor's screen with the help and later puts it back from a single kept copy. A
 * second cover before the help is taken away would replace that copy with the picture of the help
 * itself, so the two calls must alternate.
 */
#include "screen/help_view.h"

#include "devices/display.h"
#include "screen/layout.h"

namespace {

constexpr TextPosition HelpTitleAt = {2, 3};
constexpr const char* HelpTitle = "Tamsel - what the mouse and the keys do";
constexpr int16_t HeadingColumn = 3;
constexpr int16_t InputColumn = 5;
constexpr int16_t DescriptionColumn = 30;
constexpr int16_t HeadingColour = BrightGreen;
constexpr int16_t InputColour = White;
// Every text colour of the help reads at 4.5:1 or more against black (the
// descriptions in grey: 10.4:1; bright blue would give 2.4:1).
constexpr int16_t DescriptionColour = Grey;
constexpr TextPosition HelpFooterAt = {30, 3};
constexpr const char* HelpFooter = "Press any key or click to go back.";
constexpr int16_t HelpFooterColour = BrightRed;

ScreenCopy editor_screen; // the editor's screen while the help stands over it

void text_at(int16_t row, int16_t column, int16_t colour, const char* text) {
    set_text_position(row, column);
    set_text_colour(colour);
    out_text(text);
}

} // namespace

void cover_with_help(const HelpLine* lines, size_t count, HelpView shown) {
    // The copy must come before the black fill, which wipes the whole screen.
    copy_screen(editor_screen);
    set_colour(Black);
    fill_rect({0, 0, ScreenWidth - 1, ScreenHeight - 1});
    text_at(HelpTitleAt.row, HelpTitleAt.column, TitleColour, HelpTitle);
    for (size_t i = 0; i < count; ++i) {
        const HelpLine& line = lines[i];
        // Lines for both views always pass; with Grid shown, a Board line is skipped. Each line
        // carries its own row, so a skipped one leaves its row free and lines of different views
        // can share a row.
        if (line.view != HelpView::Both && line.view != shown) continue;
        // A heading has only its input text, set two columns left of the inputs.
        if (line.description == nullptr) {
            text_at(line.row, HeadingColumn, HeadingColour, line.input);
            continue;
        }
        text_at(line.row, InputColumn, InputColour, line.input);
        text_at(line.row, DescriptionColumn, DescriptionColour, line.description);
    }
    text_at(HelpFooterAt.row, HelpFooterAt.column, HelpFooterColour, HelpFooter);
}

void take_help_away() { restore_screen(editor_screen); }
