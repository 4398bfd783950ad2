// The board in the EditGrid's area at the size of the game, 1 pixel a cell:
// place (i, j) is the 30 x 30 picture of its block at (30i, 30j)-(30i + 29,
// 30j + 29), an empty place colour 0. The grid's last lines (x = 300 and
// y = 300) are not touched. Drawn in palette indices, as the thumbnails are.
#pragma once

#include <cstdint>

#include "blocks/board.h"
#include "blocks/store.h"

// Place (i, j) as the board holds it.
void draw_board_place(int i, int j);

// Every place that holds block b, whole.
void draw_board_places_of(int16_t b);

// The whole board, with the busy indicator around it.
void show_board();

// The places of the board that differ from `before`, whole.
void show_changed_places(const Board& before);

// The cells of block b that differ from `before`, in every place holding
// block b: an edit of a few cells redraws a few pixels a place.
void show_board_changed_cells(int16_t b, const Block& before);
