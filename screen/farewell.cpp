/*
 * Blacks out the palette, switches to the 80 x 25 text mode and paints the farewell picture in
 * layers. Coloured blanks go down first, the text lines are printed over them, and the frame and
 * thanks come last because the blanks also cover the frame's columns and rows 2 and 3.
 */
#include "screen/farewell.h"

#include "blocks/store.h"
#include "devices/display.h"
#include "screen/layout.h"

static void fill_rows(int16_t first, int16_t last, int16_t colour) {
    static char blanks[FrameWidth + 1];
    // Being static, the array starts zeroed, so its last element stays the terminator.
    for (int i = 0; i < FrameWidth; ++i) blanks[i] = ' ';
    set_text_colour(colour);
    for (int16_t row = first; row <= last; ++row) {
        set_text_position(row, 1);
        out_text(blanks);
    }
}

static void bar_at(int16_t row) {
    static char bar[FrameWidth + 1];
    for (int i = 0; i < FrameWidth; ++i) bar[i] = DarkShade[0];
    set_text_position(row, 1);
    out_text(bar);
}

void draw_farewell_screen() {
    for (int16_t i = 0; i < PaletteEntries; ++i) remap_palette(i, 0);
    display_text_mode(ColourTextMode, FarewellRows);

    fill_rows(NoticeFirstRow, NoticeLastRow, NoticeColour);
    fill_rows(ContactFirstRow, ContactLastRow, ContactColour);
    set_text_position(FarewellLinesAt.row, FarewellLinesAt.column);
    // Only the first line is positioned; each newline leads to the next row. The seven lines take
    // rows 5 to 11, so the first three fall on the notice's blanks and the last three on the
    // contact's.
    for (const char* line : FarewellLines) print_text("%s", line);

    set_text_colour(FrameColour);
    bar_at(FrameTopRow);
    bar_at(FrameRuleRow);
    bar_at(FrameLastRow);
    for (int16_t row = FrameTopRow + 1; row < FrameLastRow; ++row) {
        set_text_position(row, 1);
        out_text(MediumShade);
        set_text_position(row, FrameWidth);
        out_text(MediumShade);
    }
    set_text_colour(ThanksColour);
    set_text_position(ThanksAt.row, ThanksAt.column);
    out_text(ThanksText);
    set_text_position(FrameLastRow + 1, 1);
    set_text_colour(FarewellPromptColour);
}
