// The undo history of the store: the blocks, the palette, the board and, for
// a LOAD or a recovery, the file name. A step keeps only what it changed (the
// cells, whole blocks where most of a block changed, the palette, the board,
// the name), as the values on the other side of the step; undo and redo swap
// those values with the store's, so that the step then holds the other side.
//
// Every change to the blocks, the palette and the board has to happen inside
// a step, so that swapping gives back exactly the other side. A step is
// recorded around a change: `begin_step` remembers the store, `end_step`
// compares the store with it and keeps a step only when something differs.
// A stroke begins at the press and ends at the release; an edit,
// a level entry, NEW FILE and LOAD FILE begin just before and end just after
// their change.
//
// The history keeps at least the last `HistoryStepsKept` steps and never uses
// more than `HistoryMemoryLimit` bytes; when a new step needs room the oldest
// steps go first. A new step after undos drops the steps that redo would have
// brought back.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int HistoryStepsKept = 1000;
constexpr size_t HistoryMemoryLimit = size_t(16) << 20; // 16 MiB: the step table and the step data together

enum class StepKind : uint8_t {
    Stroke,    // painting (or placing blocks on the board) from a press to its release
    Level,     // a colour level entered
    NewFile,   // NEW FILE
    LoadFile,  // a LOAD FILE that read a file (the name is part of the step)
    Edit,      // fill, replace, flip, rotation, shift, cut, paste, clear
    Recovered, // a recovery copy taken back (the name is part of the step)
    Palette,   // palette work on the ColourBar: a swap (with its cells), a copy, a ramp
};

// What an undo or a redo did, for the caller to redraw.
struct HistoryChange {
    bool done = false; // false: there was nothing to undo (redo); nothing changed
    StepKind kind = StepKind::Stroke;
    int shown_block = -1;         // the block to show: one that the step changed; -1 when no block changed
    uint8_t changed_blocks = 0;   // bit b set: block b changed (its thumbnail needs drawing)
    bool palette_changed = false; // the palette changed: the display palette needs reprogramming
    bool name_changed = false;    // name_entry and file_name changed (a LoadFile or Recovered step)
    bool board_changed = false;   // a place of the board changed
};

// Remembers the blocks, the palette, the board and the name as they are now. A step that
// is still open is ended first (kept as a Stroke if it changed something).
void begin_step();

// Compares the store with what `begin_step` remembered and keeps a step of
// `kind` when something differs; `shown_block` is the block shown at the end
// (the one an undo shows when the step changed it). The name counts only for
// LoadFile and Recovered steps. Returns whether a step was kept; false also
// when no step was open.
bool end_step(StepKind kind, int shown_block);

// Whether a step has begun and not yet ended.
bool step_open();

// Puts the store back as it was before the newest step (after it, for redo).
// An open step is ended first, so that it is the one undone, and begun again
// afterwards, so that painting that goes on is recorded as a step of its own.
HistoryChange undo_step();
HistoryChange redo_step();

bool can_undo();
bool can_redo();

// The store was saved or loaded: the present position is the saved one.
void mark_saved();

// Whether the store differs from its state at the last `mark_saved` (or the
// start), judged by position in the history: undoing back to the saved
// position clears it. When the saved position has left the history (dropped
// as the oldest, or dropped with the redo steps), it stays set until the next
// save.
bool unsaved_changes();

// Forgets every step; the present state is the saved one.
void clear_history();

// Whether there is an undo history: false once its memory could not be had
// (not even the smallest size it takes), when undo and redo stay off for the
// run: changes are then kept as no steps and count as unsaved.
bool undo_available();

// Once, after undo went off: the notice saying so (null otherwise, and
// every time after).
const char* take_history_notice();

// For the tests: the history forgets everything, gives its memory back and
// asks for it again at its next use through `allocate` (which hands out
// std::malloc's memory or none; nullptr: std::malloc itself).
void set_history_allocator(void* (*allocate)(size_t bytes));

// What the history holds and costs.
struct HistoryUsage {
    int steps = 0;             // steps kept (undo and redo together)
    int undo_steps = 0;        // of them, steps that undo can take back
    size_t step_bytes = 0;     // bytes of step data in use
    size_t reserved_bytes = 0; // the step table and the step data's room together
};
HistoryUsage history_usage();
