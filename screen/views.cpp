/*
 * Draws blocks, the palette and the status marks straight to the display, reading block_bank,
 * palette and editor and writing to none of them. show_all_thumbnails and show_block redraw whole
 * areas, while show_painted_cell and show_changed_cells touch single cells in the thumbnail and
 * the grid. Nothing drawn is remembered here, so callers change the shared data first and then
 * call the function for what changed. Colour and text position stay as last set and are not
 * restored.
 */
#include "screen/views.h"

#include "blocks/store.h"
#include "devices/display.h"
#include "screen/layout.h"

void show_busy() {
    set_text_position(BusyIndicatorAt.row, BusyIndicatorAt.column);
    set_text_colour(BusyColour);
    out_text(BusyText);
}

void show_ready() {
    set_text_position(BusyIndicatorAt.row, BusyIndicatorAt.column);
    set_text_colour(ReadyColour);
    out_text(ReadyText);
}

void draw_thumbnail(int16_t x, int16_t y, int16_t b) {
    show_busy();
    for (int i = 0; i < BlockSide; ++i)
        for (int j = 0; j < BlockSide; ++j) {
            set_colour(block_cell(b, i, j));
            set_pixel(int16_t(x + i), int16_t(y + j));
        }
    show_ready();
}

void draw_grid_lines() {
    set_colour(GridLineColour);
    // The bound is inclusive so that the closing line at GridExtent is drawn too, when GridExtent
    // is a multiple of GridPitch.
    for (int16_t k = 0; k <= GridExtent; k = int16_t(k + GridPitch)) {
        move_to(k, 0);
        line_to(k, GridExtent);
        move_to(0, k);
        line_to(GridExtent, k);
    }
}

void show_all_thumbnails() {
    for (int16_t k = 0; k < BlocksInBank; ++k) {
        set_colour(BlockFrameColour);
        outline_rect(block_frame(k));
        draw_thumbnail(ThumbnailLeft, int16_t(ThumbnailTop + BlockFramePitch * k), k);
    }
}

static void show_block_number() {
    set_text_position(BlockNumberAt.row, BlockNumberAt.column);
    print_text("%d", editor.current_block + 1);
}

static void show_block_marker(int16_t b) {
    set_colour(Black);
    // The whole strip goes black first, so the old marker vanishes without anyone having to know
    // which block it stood at.
    fill_rect(BlockMarkerStrip);
    set_colour(MarkerColour);
    int16_t marker_top = int16_t(BlockMarkerTop + BlockFramePitch * b);
    draw_ellipse(FilledShape, BlockMarkerLeft, marker_top, BlockMarkerRight, int16_t(marker_top + BlockMarkerSize));
}

void show_block_choice(int16_t b) {
    show_block_number();
    show_block_marker(b);
}

void show_block(int16_t b) {
    show_block_number();
    show_busy();
    show_block_marker(b);

    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            set_colour(block_cell(b, c, r));
            fill_rect(grid_cell(c, r));
        }
    show_ready();
}

void show_palette() {
    for (int16_t i = 0; i < PaletteEntries; ++i) show_palette_entry(i);
}

void show_palette_entry(int16_t index) { remap_palette(index, palette_value(palette.entries[index])); }

void show_painted_cell(int16_t c, int16_t r) {
    set_colour(block_cell(editor.current_block, c, r));
    fill_rect(grid_cell(c, r));
    // The thumbnail has one pixel per cell, so a single pixel changes; block 2 sits two
    // BlockFramePitch steps below block 0.
    set_pixel(int16_t(ThumbnailLeft + c), int16_t(ThumbnailTop + BlockFramePitch * editor.current_block + r));
}

void show_colour_marker(int16_t k) {
    set_colour(Black);
    fill_rect(ColourMarkerStrip);
    set_colour(MarkerColour);
    int16_t left = int16_t(SwatchWidth * k + ColourMarkerInset);
    draw_ellipse(FilledShape, left, ColourMarkerStrip.y1, int16_t(left + ColourMarkerSize),
                 int16_t(ColourMarkerStrip.y1 + ColourMarkerSize));
}

void show_readout(int row, int column) {
    set_text_position(ReadoutAt.row, ReadoutAt.column);
    print_text(ReadoutFormat, row, column);
}

void show_readout_blank() {
    set_text_position(ReadoutAt.row, ReadoutAt.column);
    out_text(ReadoutBlank);
}

void show_changed_cells(int16_t b, const Block& before, bool in_grid) {
    const Block& now = block_bank.blocks[b];
    for (int16_t c = 0; c < BlockSide; ++c)
        for (int16_t r = 0; r < BlockSide; ++r) {
            // Cells lie column by column: with a side of 30, column 2, row 5 is cell 65.
            int i = BlockSide * c + r;
            if (now.cells[i] == before.cells[i]) continue;
            set_colour(now.cells[i]);
            if (in_grid) fill_rect(grid_cell(c, r));
            set_pixel(int16_t(ThumbnailLeft + c), int16_t(ThumbnailTop + BlockFramePitch * b + r));
        }
}
