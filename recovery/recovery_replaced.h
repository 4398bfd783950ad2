// The versions of files that SAVE FILE replaced, kept in the user's state
// folder beside the recovery copies, so that a save under the name of
// another file can be taken back:
//
//   $XDG_STATE_HOME/tamsel/replaced/    (default ~/.local/state/tamsel/replaced/;
//                                        Windows %LOCALAPPDATA%\Tamsel\replaced)
//     YYYYMMDD-HHMMSS-NAME       the file as it was before the save (UTC time of
//                                the save; -2, -3, ... after the time when one
//                                second saw several)
//     YYYYMMDD-HHMMSS-NAME.info  beside it: the folder and name it had
//
// The newest ReplacedFilesKept are kept. Files are written with the safe
// save (files/file_save.h). Failures are return values; the notice gives
// the reason once a run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recovery/recovery_system.h"

constexpr int ReplacedFilesKept = 20;
constexpr size_t ReplacedFileMost = 1 << 20; // 1 MiB: a larger file is no block file, and not kept

// Before `path` (a name in the current folder, as the save will write it) is
// saved with `length` bytes of `data`: keeps what is there now in replaced/
// when it is a plain file (or a link to one) whose contents differ. Uses the
// state folder that start_recovery found. True when nothing needed keeping or
// it was kept; false when it could not be kept (the save may go ahead; the
// notice says why).
bool keep_replaced_file(const char* path, const uint8_t* data, size_t length);

// A kept version.
struct ReplacedFile {
    char path[RecoveryPathSize];     // where it is kept
    char original[RecoveryPathSize]; // the folder and name it had (empty when its sidecar is gone)
    int64_t kept_ns;                 // when it was kept: nanoseconds since 1970 (UTC)
};

// The replaced/ folder under the user's state folder (as find_state_folder
// finds it, without making it). False when the environment names none.
bool find_replaced_folder(char folder[RecoveryPathSize]);

// The kept versions in `folder`, newest first, at most `most`; -1 with errno
// set when the folder cannot be read (0 when it is missing).
int list_replaced_files(const char* folder, ReplacedFile* files, int most);

// Why a version could not be kept, the first time in a run; nullptr otherwise.
const char* take_replaced_notice();
