// Writing the recovery copy (recovery/recovery.h) away from the poll, so that a
// write never holds up painting. Two forms, one per kind of program, chosen
// by the build: on the desktop a writer thread (and a thread that takes
// SIGINT, SIGTERM and SIGHUP, brings the copy up to date and then lets the
// signal end the process as it would have); in the page, where there are no
// threads, the poll writes a due copy itself and asks to be woken for the
// next one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "blocks/board.h"
#include "blocks/store.h"
#include "recovery/recovery.h"

// Writes at least this far apart while changes go on; the copy on disk is
// then at most this much (and one write) older than the last change.
constexpr int32_t RecoveryWriteGapMs = 1000;

// A write that failed is tried again this long after, until one succeeds
// (with no further change handed over), so that while the disk works the
// copy is at most this much behind.
constexpr int32_t RecoveryRetryMs = 2000;

// What the copy must show, as the poll last handed it over; both forms of
// the writer keep one and write it the same way.
struct HandedState {
    BlockBank bank;
    Palette colours;
    Board board;
    char name[RecoveryNameSize] = {};
    char folder[sizeof SidecarFacts::folder] = {}; // where the work belongs; empty: where the editor started
    bool keep = false;                             // false: no copy (it is removed)
};

inline void take_handed_state(HandedState& into, const BlockBank& bank, const Palette& colours, const Board& board,
                              const char* name, bool keep, const char* folder) {
    into.bank = bank;
    into.colours = colours;
    into.board = board;
    std::snprintf(into.name, sizeof into.name, "%s", name);
    std::snprintf(into.folder, sizeof into.folder, "%s", folder ? folder : "");
    into.keep = keep;
}

// The copy written, or removed when there is to be none; false when that
// failed (the notice says why).
inline bool write_handed_state(const HandedState& handed) {
    return handed.keep ? write_recovery_copy(handed.bank, handed.colours, handed.board, handed.name, handed.folder)
                       : remove_recovery_copy();
}

// Before the window opens and any other thread starts: the desktop form
// holds back SIGINT, SIGTERM and SIGHUP in every thread to come and starts
// its own thread that takes them.
void hold_exit_signals();

// Starts the writer (the threads on the desktop). Call after
// start_recovery succeeded.
void start_recovery_writer();

// Hands over the state the copy must show: `keep` true, the blocks, palette,
// board, FileField name and the folder the work belongs in (copied here;
// empty: the one the editor started in); false, no copy (it is removed).
void hand_recovery_state(const BlockBank& bank, const Palette& colours, const Board& board, const char* name, bool keep,
                         const char* folder = "");

// Once per poll: the page's form writes what is due and asks for a wake-up
// for the rest; the desktop's does nothing.
void recovery_writer_tick();

// Writes what was handed over now and returns once it is on disk (or
// could not be written: it is then tried again later).
void flush_recovery_writes();

// Whether the last write asked for left a copy on disk.
bool recovery_copy_written();

// Flushes and stops the writer; recovery/recovery.h may be used directly again.
void stop_recovery_writer();

// What the last write of a copy took, in nanoseconds (0 before the first).
int64_t last_recovery_write_ns();
