// The recovery copy: while the editor has unsaved changes, a copy of its
// blocks and palette sits in the user's state folder, so that a crash, a
// killed process or a power cut loses at most the time since the last copy.
//
//   $XDG_STATE_HOME/tamsel/recovery/     (default ~/.local/state/tamsel/recovery/)
//     ID.BLK    the copy: a block file of 14,496 bytes (files/block_image.h)
//     ID.info   beside it: the folder it was made in, the name in the
//               FileField, the time it was written, the process, and the
//               FNV-1a 64 checksum of the copy (with that of the copy
//               before it, which stays valid while the new one is written)
//     ID.lock   held (flock) by the running editor that writes ID: a lock
//               that can be taken means that editor has ended
//     declined/ copies that the user did not take back, left at a Quit
//               with unsaved work, or found damaged: the newest 20
//
// Leftovers of editors that have ended (their temporary files, locks
// without a copy) are removed when an editor starts and looks for copies.
//
// ID is the editor's start time (UTC) and process number, so every running
// editor has its own copy. The user's own files are never written here or
// from here. Every file is written with the safe save (files/file_save.h),
// so a copy is never torn.
//
// No call here reports on the screen or standard error: failures are return
// values, and `take_recovery_notice` gives the reason once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "blocks/board.h"
#include "blocks/store.h"
#include "recovery/sidecar.h"

constexpr int DeclinedCopiesKept = 20;

// Finds the recovery folder, makes it (and declined/) when missing, and takes
// this editor's own lock. The current folder is the one the copies are made
// for. False when the state folder cannot be used; there is then no recovery
// in this run and `take_recovery_notice` says why.
bool start_recovery();

// Whether `start_recovery` succeeded and `end_recovery` has not been called.
bool recovery_running();

// The recovery folder (empty before `start_recovery` found it).
const char* recovery_folder();

// Writes this editor's copy: `bank` and `colours` as a block file, then the
// sidecar with `board`, `name` (the FileField's name, may be empty) and
// `folder`, the folder the work belongs in (nullptr or empty: the one the
// editor started in; a dropped file's folder once the editor moved there),
// where a later editor started offers it. False when it could not be
// written (the notice says why).
bool write_recovery_copy(const BlockBank& bank, const Palette& colours, const Board& board, const char* name,
                         const char* folder = nullptr);

// Removes this editor's copy, if there is one (no unsaved changes any more).
// The lock stays held. False when a file could not be removed.
bool remove_recovery_copy();

// Removes the copy and the lock file and releases the lock (after a
// confirmed Quit without unsaved work). Recovery is off afterwards.
void end_recovery();

// After a confirmed Quit with unsaved work: the copy moves to declined/ (as
// a copy the user declined; the newest DeclinedCopiesKept are kept), the lock
// file goes and the lock is released. Recovery is off afterwards. False when
// the copy could not be moved (it then stays, and is offered at the next
// start in this folder).
bool end_recovery_declining();

// A copy that another editor left behind.
struct RecoveryCopy {
    char id[64];                 // ID, the copy's file names without extension
    char folder[4096];           // the folder it was made in
    char name[RecoveryNameSize]; // the FileField's name then (may be empty)
    int64_t written_ns;          // when it was written: nanoseconds since 1970 (UTC)
    long process;                // the process that wrote it
};

// The newest copy made in the current folder whose editor is no longer
// running (its lock can be taken), with a whole block file that matches the
// checksum of its sidecar. The copy's lock is then held by this editor, so
// that no other editor offers it at the same time, until it is declined,
// discarded or another copy is found. False when there is none.
//
// A copy of an ended editor that fails the checks (a block file of another
// size, one that is no plain file (a folder, a named pipe, a symbolic link),
// one that fails its checksum, a sidecar that is missing, damaged or
// without a checksum) is moved to declined/ unread, made here or where its
// sidecar cannot tell; the notice says so, once for all of them.
bool find_recovery_copy(RecoveryCopy& copy);

// Reads the found copy's blocks and palette (levels brought into 0..63, as a
// LOAD does) and the board its sidecar gives for that block file (empty for
// an older editor's sidecar). False, with all three as they were, when it
// can no longer be read whole or no longer matches its checksum.
bool read_recovery_copy(BlockBank& bank, Palette& colours, Board& board);

// The found copy was not taken back: it moves to declined/, where the
// newest DeclinedCopiesKept copies are kept, and its lock file goes.
bool decline_recovery_copy();

// The found copy was taken back (and this editor's own copy written): it is
// removed with its lock file.
bool discard_recovery_copy();

// Why recovery is off, why a copy could not be written, and which damaged
// copies were moved to declined/: each the first time there is such a
// reason in a run (from start_recovery on), for the caller to show once;
// nullptr when none waits. Call until nullptr to take every one.
const char* take_recovery_notice();

// Every notice that waits, each on a line of standard error ("tamsel: …").
void say_recovery_notices();
