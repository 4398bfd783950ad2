/*
 * Paints the global board into the edit area, from whole places down to single pixels. Full
 * redraws go through draw_board_place, while an edit inside a block writes only the cells that
 * differ. The two functions taking `before` compare it with the live board or block bank, so call
 * them after the change is stored, with a copy made earlier.
 */
#include "screen/board_view.h"

#include "devices/display.h"
#include "screen/layout.h"
#include "screen/views.h"

void draw_board_place(int i, int j) {
    int16_t left = int16_t(BoardPlaceSize * i), top = int16_t(BoardPlaceSize * j);
    int b = block_at_place(board, i, j);
    if (b < 0) {
        set_colour(Black);
        // The corners are inclusive, hence the - 1: place (2, 1) fills (60, 30) to (89, 59) and
        // leaves its neighbours alone.
        fill_rect({left, top, int16_t(left + BoardPlaceSize - 1), int16_t(top + BoardPlaceSize - 1)});
        return;
    }
    for (int c = 0; c < BlockSide; ++c)
        for (int r = 0; r < BlockSide; ++r) {
            set_colour(block_cell(b, c, r));
            set_pixel(int16_t(left + c), int16_t(top + r));
        }
}

void draw_board_places_of(int16_t b) {
    for (int i = 0; i < BoardSide; ++i)
        for (int j = 0; j < BoardSide; ++j)
            if (block_at_place(board, i, j) == b) draw_board_place(i, j);
}

void show_board() {
    show_busy();
    for (int i = 0; i < BoardSide; ++i)
        for (int j = 0; j < BoardSide; ++j) draw_board_place(i, j);
    show_ready();
}

void show_changed_places(const Board& before) {
    for (int i = 0; i < BoardSide; ++i)
        for (int j = 0; j < BoardSide; ++j)
            if (before.places[BoardSide * i + j] != board_place(i, j)) draw_board_place(i, j);
}

void show_board_changed_cells(int16_t b, const Block& before) {
    // `b` indexes the bank directly, so it must be a real block, not the negative value of an
    // empty place.
    const Block& now = block_bank.blocks[b];
    // The changed cells found once, row by row, so that each place holding
    // the block is then written along the screen's rows.
    struct ChangedCell {
        int16_t column, row, colour;
    };
    // Room for every cell of a block, so `count` cannot pass the end even when all differ.
    static ChangedCell changed[CellsPerBlock];
    int count = 0;
    for (int16_t r = 0; r < BlockSide; ++r)
        for (int16_t c = 0; c < BlockSide; ++c) {
            // Cells are also stored by column: column 2, row 5 is cell 65.
            int k = BlockSide * c + r;
            if (now.cells[k] != before.cells[k]) changed[count++] = {c, r, now.cells[k]};
        }
    if (count == 0) return;
    for (int j = 0; j < BoardSide; ++j)
        for (int i = 0; i < BoardSide; ++i) {
            if (block_at_place(board, i, j) != b) continue;
            const int16_t x = int16_t(BoardPlaceSize * i), y = int16_t(BoardPlaceSize * j);
            for (int n = 0; n < count; ++n) {
                set_colour(changed[n].colour);
                set_pixel(int16_t(x + changed[n].column), int16_t(y + changed[n].row));
            }
        }
}
