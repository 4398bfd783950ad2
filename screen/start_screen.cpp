#include "screen/start_screen.h"

#include "blocks/store.h"
#include "devices/display.h"
#include "screen/layout.h"
#include "screen/level_bars.h"
#include "screen/views.h"

static void text_at(const TextPosition& at, const char* text) {
    set_text_position(at.row, at.column);
    out_text(text);
}

// The ComponentSliders and the ColourSample, for current_colour.
static void draw_component_sliders() {
    // The labels take the text colour that opening the display leaves.
    text_at(RedLabelAt, RedLabel);
    text_at(GreenLabelAt, GreenLabel);
    text_at(BlueLabelAt, BlueLabel);
    set_colour(Red);
    outline_rect(RedBox);
    set_colour(Green);
    outline_rect(GreenBox);
    set_colour(Blue);
    outline_rect(BlueBox);

    // The sample's outline is drawn only here. It shares no pixel with the
    // bars, the sample and the numbers of show_colour_levels, so drawing it
    // after them gives the same screen.
    show_colour_levels();
    set_colour(ColourSampleOutlineColour);
    outline_rect(ColourSampleOutline);
}

// The MenuPanel with its four buttons, and the FileField above it.
static void draw_menu_panel() {
    set_colour(MenuPanelColour);
    fill_rect(MenuPanel);
    set_text_colour(FileFieldColour);
    text_at(FileFieldAt, FileFieldText);
    set_text_position(FileNameAt.row, FileNameAt.column);
    print_text("%s", editor.name_entry);
    set_text_colour(MenuTextColour);
    text_at(NewFileAt, NewFileText);
    text_at(SaveFileAt, SaveFileText);
    text_at(LoadFileAt, LoadFileText);
    text_at(QuitAt, QuitText);
}

// The ColourBar. Swatch 3 is filled in the colour of the borders and swatch
// 0 in the background colour; the right border of swatch 15 lies off the
// screen.
static void draw_colour_bar() {
    for (int16_t i = 0; i < SwatchCount; ++i) {
        set_colour(SwatchBorderColour);
        outline_rect(swatch_outline(i));
        set_colour(i);
        flood_fill(int16_t(SwatchWidth * i + SwatchFillInsetX), SwatchFillY, SwatchBorderColour);
    }
}

void draw_start_screen() {
    set_background(0);
    draw_grid_lines();
    show_palette();

    draw_component_sliders();
    set_text_colour(TitleColour);
    text_at(TitleAt, TitleText);
    draw_menu_panel();
    draw_colour_bar();

    show_all_thumbnails();
    show_block(editor.current_block);
    set_text_colour(BlockLabelColour);
    text_at(BlockLabelAt, BlockLabel);
}
