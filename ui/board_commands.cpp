/*
 * Switches the edit area between the grid and the board, and changes the board's places by click
 * or drag. board_tools holds which view stands, the drag's tool and its last place. A drag goes
 * from start_board_drag through continue_board_drag to end_board_drag, and both place tools here
 * end in set_place, which writes and draws only real changes.
 */
#include "ui/board_commands.h"

#include "blocks/board.h"
#include "blocks/shapes.h"
#include "blocks/store.h"
#include "screen/board_view.h"
#include "screen/layout.h"
#include "screen/pointer.h"
#include "screen/views.h"
#include "ui/picks.h"

void show_edit_area() {
    if (board_tools.shown) {
        show_block_choice(editor.current_block);
        show_board();
    } else {
        show_block(editor.current_block);
    }
}

void show_board_view() {
    if (board_tools.shown) return;
    board_tools.shown = true;
    show_board();
}

void toggle_board() {
    if (edit_tools.preview_shown) return;
    // Clears the drag's tool first, so a later continue_board_drag cannot change places behind the
    // grid.
    end_board_drag();
    PointerHidden hidden;
    if (board_tools.shown) {
        board_tools.shown = false;
        // The board covered the grid's lines but the last two.
        draw_grid_lines();
        show_block(editor.current_block);
    } else {
        board_tools.shown = true;
        show_board();
    }
}

static void set_place(int16_t i, int16_t j, uint8_t place) {
    if (board_place(i, j) == place) return;
    board_place(i, j) = place;
    PointerHidden hidden;
    draw_board_place(i, j);
}

// A place stores its block's number plus one: block 0 is kept as 1.
void put_current_block_at(int16_t i, int16_t j) { set_place(i, j, uint8_t(editor.current_block + 1)); }

void empty_place_at(int16_t i, int16_t j) { set_place(i, j, EmptyPlace); }

void pick_block_at_place(int16_t i, int16_t j) {
    int b = block_at_place(board, i, j);
    if (b < 0 || b == editor.current_block) return;
    // pick_block takes a screen row, so the block number is turned into one: block 2 lies two
    // pitches below ThumbnailTop.
    pick_block(int16_t(ThumbnailTop + BlockFramePitch * b));
}

void start_board_drag(PlaceTool tool, int16_t i, int16_t j) {
    board_tools.drag_tool = tool;
    board_tools.last_i = i;
    board_tools.last_j = j;
    tool(i, j);
}

void continue_board_drag(int16_t i, int16_t j) {
    PlaceTool tool = board_tools.drag_tool;
    if (tool == nullptr) return;
    // Forgetting the last place makes a drag that comes back start afresh where it enters, with no
    // line across from where it left.
    if (i < 0) {
        board_tools.last_i = board_tools.last_j = -1;
        return;
    }
    int16_t from_i = board_tools.last_i, from_j = board_tools.last_j;
    board_tools.last_i = i;
    board_tools.last_j = j;
    if (from_i < 0) {
        tool(i, j);
        return;
    }
    // The places of the line from the place before, that one (done at the
    // poll before) left out.
    CellAt from{from_i, from_j}, to{i, j};
    for (int step = 1, length = line_length(from, to); step < length; ++step) {
        CellAt at = line_cell(from, to, step);
        tool(int16_t(at.column), int16_t(at.row));
    }
}

void end_board_drag() {
    board_tools.drag_tool = nullptr;
    board_tools.last_i = board_tools.last_j = -1;
}
