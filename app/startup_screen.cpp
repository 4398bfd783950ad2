#include "app/startup_screen.h"

#include <cstdio>

#include "app/exit_screen.h"
#include "blocks/layout.h"
#include "blocks/store.h"
#include "blocks/views.h"
#include "devices/display.h"
#include "devices/input.h"
#include "devices/platform.h"
#include "devices/process.h"
#include "ui/event_poll.h"
#include "ui/file_commands.h"

static void outline(const PixelRect& rect) { draw_rectangle(OutlineShape, rect.x1, rect.y1, rect.x2, rect.y2); }

static void fill(const PixelRect& rect) { draw_rectangle(FilledShape, rect.x1, rect.y1, rect.x2, rect.y2); }

static void text_at(const TextPosition& at, const char* text) {
    set_text_position(at.row, at.column);
    out_text(text);
}

void init_screen() {
    if (display_open(GraphicsMode) == 0) {
        print_text("VGA required to run Tamsel\n");
        // The line above is all the editor ever said; the reason the desktop
        // gave follows on standard error, where a user looking into it finds it.
        const char* reason = platform_display_error();
        if (reason[0]) std::fprintf(stderr, "tamsel: no window could be opened: %s\n", reason);
        process_exit(1);
    }
    set_background(0);

    set_colour(GridLineColour);
    for (int16_t k = 0; k <= GridExtent; k = int16_t(k + GridPitch)) {
        move_to(k, 0);
        line_to(k, GridExtent);
        move_to(0, k);
        line_to(GridExtent, k);
    }

    for (int16_t i = 0; i < PaletteEntries; ++i) remap_palette(i, palette_value(palette.entries[i]));

    // The labels take the text colour that opening the display leaves.
    text_at(RedLabelAt, RedLabel);
    text_at(GreenLabelAt, GreenLabel);
    text_at(BlueLabelAt, BlueLabel);
    set_colour(RedColour);
    outline(RedBox);
    set_colour(GreenColour);
    outline(GreenBox);
    set_colour(BlueColour);
    outline(BlueBox);

    const PaletteEntry& entry = palette.entries[editor.current_colour];
    set_colour(Black);
    fill(BarArea);
    set_colour(RedColour);
    draw_rectangle(FilledShape, BarLeft, RedBarTop, int16_t(BarLeft + entry.red), RedBarBottom);
    set_colour(GreenColour);
    draw_rectangle(FilledShape, BarLeft, GreenBarTop, int16_t(BarLeft + entry.green), GreenBarBottom);
    set_colour(BlueColour);
    draw_rectangle(FilledShape, BarLeft, BlueBarTop, int16_t(BarLeft + entry.blue), BlueBarBottom);
    set_colour(editor.current_colour);
    fill(ColourSampleFill);
    set_colour(ColourSampleOutlineColour);
    outline(ColourSampleOutline);
    set_text_position(RedLevelAt.row, RedLevelAt.column);
    print_text(LevelFormat, entry.red);
    set_text_position(GreenLevelAt.row, GreenLevelAt.column);
    print_text(LevelFormat, entry.green);
    set_text_position(BlueLevelAt.row, BlueLevelAt.column);
    print_text(LevelFormat, entry.blue);

    set_text_colour(TitleColour);
    text_at(TitleAt, TitleText);

    set_colour(MenuPanelColour);
    fill(MenuPanel);
    set_text_colour(FileFieldColour);
    text_at(FileFieldAt, FileFieldText);
    set_text_position(FileNameAt.row, FileNameAt.column);
    print_text("%s", editor.name_entry);
    set_text_colour(MenuTextColour);
    text_at(NewFileAt, NewFileText);
    text_at(SaveFileAt, SaveFileText);
    text_at(LoadFileAt, LoadFileText);
    text_at(QuitAt, QuitText);

    // Swatch 3 is filled in the colour of the borders and swatch 0 in the
    // background colour; the right border of swatch 15 lies off the screen.
    for (int16_t i = 0; i < SwatchCount; ++i) {
        int16_t x = int16_t(SwatchWidth * i);
        set_colour(SwatchBorderColour);
        draw_rectangle(OutlineShape, x, ColourBarTop, int16_t(x + SwatchWidth), ColourBarBottom);
        set_colour(i);
        flood_fill(int16_t(x + SwatchFillInsetX), SwatchFillY, SwatchBorderColour);
    }

    clear_bank();
    show_all_thumbnails();
    show_block(editor.current_block);
    set_text_colour(BlockLabelColour);
    text_at(BlockLabelAt, BlockLabel);

    mouse_show();
    editor.pointer_shown = 1;
}

void run_editor(const char* block_file) {
    init_screen();
    if (block_file) load_named_file(block_file);
    while (handle_event() != 0) {}
    show_exit_screen();
}
