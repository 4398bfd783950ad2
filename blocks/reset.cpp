/*
 * Overwrites the global blocks, palette and editor state, then clears board and history.
 */
#include "blocks/reset.h"

#include <cstring>

#include "blocks/board.h"
#include "blocks/history.h"
#include "blocks/store.h"

void reset_store() {
    std::memset(&block_bank, 0, sizeof block_bank);
    palette = default_palette;
    editor = {};
    clear_board();
    clear_history();
}
