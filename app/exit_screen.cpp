#include "app/exit_screen.h"

#include "devices/display.h"
#include "devices/input.h"
#include "devices/process.h"
#include "files/block_file.h"

// Code page 437 shades of the frame.
constexpr char DarkShade[] = "\xB2";
constexpr char MediumShade[] = "\xB1";
constexpr int16_t FrameColour = 1;
constexpr int16_t NoticeColour = 9;
constexpr int16_t ContactColour = 10;
constexpr int16_t ThanksColour = 11;
constexpr int16_t PromptColour = 7;
constexpr int FrameWidth = 79;
constexpr int16_t FrameLastRow = 13;

// Each line, indent included, ends before the side of the frame at column
// 79, and its indent keeps column 1 blank.
static const char* const farewell_lines[] = {
    "          This program may be copied and given away freely, unchanged.\n",
    "           Comments, suggestions and contributions would be appreciated;\n",
    "            please write to the address below.\n",
    "\n",
    "                                 Mervane\n",
    "                           12 Lantern Row, Flat 4\n",
    "                               Brindlecombe BX7 2QJ\n",
};

static void fill_rows(int16_t first, int16_t last, int16_t colour) {
    static char blanks[FrameWidth + 1];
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

void draw_exit_screen() {
    mouse_hide();
    close_open_block_files();
    for (int16_t i = 0; i < 16; ++i) remap_palette(i, 0);
    display_text_mode(ColourTextMode, 25);

    // The printed lines take the colours of the blanks painted under them.
    fill_rows(2, 7, NoticeColour);
    fill_rows(9, 12, ContactColour);
    set_text_position(5, 1);
    for (const char* line : farewell_lines) print_text("%s", line);

    set_text_colour(FrameColour);
    bar_at(1);
    bar_at(3);
    bar_at(FrameLastRow);
    for (int16_t row = 2; row < FrameLastRow; ++row) {
        set_text_position(row, 1);
        out_text(MediumShade);
        set_text_position(row, FrameWidth);
        out_text(MediumShade);
    }
    set_text_colour(ThanksColour);
    set_text_position(2, 29);
    out_text("Thanks for using Tamsel");
    set_text_position(FrameLastRow + 1, 1);
    set_text_colour(PromptColour);
}

void show_exit_screen() {
    draw_exit_screen();
    process_exit(0);
}
