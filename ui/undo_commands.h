// Undo and redo of the editor's steps (blocks/history.h) with the screen
// brought back to what the editor shows for the state they return to, the
// strokes recorded as steps, and whether there are unsaved changes.
#pragma once

#include "blocks/board.h"
#include "blocks/history.h"
#include "blocks/store.h"

// Ctrl+Z: the newest step taken back; Ctrl+Y and Ctrl+Shift+Z: put again.
// Nothing happens when there is no such step.
void undo_last_step();
void redo_last_step();

// Redraws what an undo or a redo changed: the display palette and the
// colour levels when the palette changed, the changed thumbnails, the block
// the step changed as the shown block, the board (put up when the step
// changed it; while it stands, the places of the changed blocks), and the
// FileField when the name came back with a LOAD (or a recovery). With
// `before` (the bank before the undo or redo) only the cells that changed are
// drawn while the shown block stays the same, and with `board_before` only
// the places that changed; without them, whole thumbnails, the whole block
// and the whole board. The pointer is hidden meanwhile.
void show_history_change(const HistoryChange& change, bool redone, const BlockBank* before = nullptr,
                         const Board* board_before = nullptr);

// For each change outside a stroke (an edit, a level, NEW FILE, LOAD FILE):
// begin before it, end after it with its kind.
void begin_change();
void end_change(StepKind kind);

// Called by the poll with the left button's state: a press begins a stroke
// step, the release ends it (the button's press to its release, across
// blocks when the pointer went through the BlockColumn).
void track_stroke(bool left_held);

// The store was saved or read from a file: no unsaved changes now.
void store_saved();

// Whether the blocks, the palette or the board differ from the last SAVE or
// LOAD (or the start), a stroke still being painted (or placed) included.
bool work_unsaved();

// At start-up: no stroke under way.
void start_undo_tracking();
