// The system's half of the recovery copy (recovery/recovery.cpp): where the
// copies live, the lock that tells a running editor's copy from an ended
// one's, and the file calls that differ between the systems:
// recovery_posix.cpp and recovery_windows.cpp (the build takes the one for
// its system).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t RecoveryPathSize = 4096;

// Joins the recovery folder and a file's name.
extern const char RecoveryPathSeparator;

// A held lock (a file descriptor, or a Windows handle), or NoRecoveryLock.
using RecoveryLock = intptr_t;
constexpr RecoveryLock NoRecoveryLock = -1;

// The recovery folder under the user's state folder: POSIX
// $XDG_STATE_HOME/tamsel/recovery (a relative XDG_STATE_HOME is ignored, as
// the XDG base directory rules ask), else ~/.local/state/tamsel/recovery;
// Windows %LOCALAPPDATA%\Tamsel\recovery. False when the environment names
// no such folder; `missing` then says which variables were looked at.
bool find_state_folder(char folder[RecoveryPathSize], const char** missing);

// Makes every folder along `path` that is missing, private to this user.
// False with errno set when one cannot be made or is no folder.
bool make_folders(const char* path);

// Opens (creating it unless `create` is false) and locks the lock file `path`
// without waiting. The lock lasts while this process holds it and goes when
// the process ends however it ends. NoRecoveryLock with errno EWOULDBLOCK
// when another holds it (ENOENT when it is missing and not to be created).
RecoveryLock take_lock(const char* path, bool create = true);
void release_lock(RecoveryLock lock);

// Removes the lock file `path` while `lock` still holds it (so that no
// other editor can take it in between), then releases the lock.
bool remove_locked_file(RecoveryLock lock, const char* path);

// Removes a file that nobody holds; a missing file counts as removed.
bool remove_file(const char* path);

// Moves a file to another name in the same file system, replacing what is
// there. False with errno set.
bool move_file(const char* from, const char* to);

// What is at `path` itself (a symbolic link is not followed: it is Other).
enum class FileKind {
    Missing, // nothing there
    Plain,   // a plain file
    Other,   // a folder, a link, a named pipe, a device
    Unknown, // it cannot be told now (errno says why)
};
FileKind file_kind(const char* path);

// The size of the plain file at `path`; -1 when there is none (or it is a
// folder, a symbolic link, a device or the like).
int64_t plain_file_size(const char* path);

// When the file at `path` itself was last written, in nanoseconds since
// 1970; -1 when it cannot be told.
int64_t modified_ns(const char* path);

// Reads up to `most` bytes of the plain file at `path` (never waiting for a
// named pipe's writer; through a symbolic link only with `follow_links`);
// the count read, or -1 with errno set (EINVAL: it is no plain file).
int64_t read_plain_file(const char* path, uint8_t* data, size_t most, bool follow_links = false);

// Whether two names of the current folder are the same folder's (Windows
// ignores the case of letters in them).
bool same_folder(const char* a, const char* b);

// The current time in nanoseconds since 1970 (UTC), and as "YYYYMMDD-HHMMSS".
int64_t now_ns();
void utc_stamp(char* text, size_t size);

// The names in a folder, one at a time ("." and ".." left out), in no
// particular order. open_listing gives nullptr with errno set when the
// folder cannot be read; a name stays valid until the next call.
struct FolderListing;
FolderListing* open_listing(const char* folder);
const char* next_name(FolderListing* listing);
void close_listing(FolderListing* listing);

// The current folder's name; false with errno set when it has none that
// fits.
bool current_folder(char* folder, size_t size);

// This process's number.
long process_number();

// Tests fail the calls above one by one: the hook is asked before each
// (with the call's name) and returns 0 to let it run, or an errno value that
// the call then fails with, having done nothing. Saves go through
// files/file_save.h, whose writes and syncs tests replace there.
using RecoveryFault = int (*)(const char* call);
void set_recovery_fault(RecoveryFault hook); // nullptr: no failures
int injected_fault(const char* call);        // for the system's half: the hook's answer, 0 without one
