// The recovery copy of unsaved work (recovery/recovery.h) kept up to date while
// the editor runs, and offered back at start-up.
#pragma once

// Before the window opens: finds the state folder and takes this editor's
// lock (unless TAMSEL_NO_RECOVERY is set, as the window benchmark does to
// compare); when the folder cannot be used, says why on standard error once
// and the editor runs without a copy.
void prepare_recovery();

// After the start-up screen (and the file of the command line): when a copy
// of an ended editor waits for the current folder, asks "Recover? (Y/N)".
// Y takes it back as one step (unsaved, so it gets a copy of this editor's
// own); any other key moves it to declined/. Then the writer starts.
void offer_recovery();

// The editor now works in the current folder (it moved to a dropped file's):
// the copy is made for this folder from now on, so that an editor started
// here after a crash offers it, and SAVE's folder and the copy's agree.
void follow_work_folder();

// Once per poll: the title's mark, and the state handed to the writer when
// it changed (a copy while there are unsaved changes, none otherwise).
void keep_recovery_copy();

// After a confirmed Quit: the writer stopped after writing what is due; with
// unsaved work the copy moves to declined/ (as an N at "Recover?" moves the
// copy offered), else it is removed; the lock goes.
void end_keeping_recovery();
