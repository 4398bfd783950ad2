// The system's half of saving: the primitives that the policy of
// files/file_save.h (written once, in file_save.cpp) is made of, and the few
// decisions where the systems truly differ. file_save_posix.cpp and
// file_save_windows.cpp each give all of them. Paths are the program's own
// narrow strings; a file being written is a C library descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sys/types.h>

#include "files/file_access.h"

namespace save_system {

// The room for a path, SavePathSize of files/file_save.h (which is the
// caller's header: this one stands below it).
constexpr size_t PathSize = 4096;

// How long the folder part of `path` is, its final separator included (0
// for a bare name).
inline size_t folder_length(const char* path) {
    const char* separator = last_path_separator(path);
    return separator ? size_t(separator - path + 1) : 0;
}

enum class TargetKind { Missing, Plain, Folder, Other };

// The file that a save's path names.
struct SaveTarget {
    char path[PathSize] = {}; // the file itself (POSIX: symbolic links followed)
    TargetKind kind = TargetKind::Missing;
    // Whether a new file renamed over it keeps everything about it (POSIX:
    // a file of one name in a folder this user can write; Windows: always);
    // set by may_replace.
    bool rename_keeps_all = true;
    // POSIX: the owner, group and permission bits a file put in its place
    // must have. Windows: the file's attributes.
    uint32_t owner = 0, group = 0, mode = 0;
    uint32_t attributes = 0;
};

// How a step of the save came out.
enum class Outcome {
    Saved,
    NotDurable,   // in place, but its folder could not be synced
    Failed,       // the save fails with this error
    NoRoom,       // no room for a new file: the file's own space may do
    OwnerNotKept, // a new file could not be given the owner and group
    HeldOpen,     // another program holds the file open: it cannot be replaced, but may be written
};

// The file that `path` names, with what it is. False, with the errno value
// in `error`, when it cannot be known.
bool find_target(const char* path, SaveTarget& target, int& error);

// Whether the existing plain file `target` may be replaced at all (POSIX:
// this user could open it for writing; Windows: it is not read-only); sets
// `rename_keeps_all`. False with the errno value in `error` when it is
// refused.
bool may_replace(SaveTarget& target, int& error);

// A new file named `stem` and six letters or digits, made afresh (no other
// file of that name is touched), open to read and write its bytes as they
// are, readable by this user alone; its name in `made`. The descriptor, or
// -1 with the errno value in `error`.
int make_unique_file(const char* stem, char made[PathSize], int& error);

// Gives the new file `fd` what it must have to take `target`'s place
// (POSIX: the owner and group, then the permission bits; Windows: nothing).
// Saved, OwnerNotKept or Failed, with the errno value in `error`.
Outcome give_details(int fd, const SaveTarget& target, int& error);

// Renames `temporary` over (or to) `target`. Saved, Failed, or HeldOpen
// (Windows: another program has the existing file open), with the errno
// value in `error`.
Outcome move_into_place(const char* temporary, const SaveTarget& target, int& error);

// Syncs the folder that holds `path`, so that a name made or changed in it
// is on the disk, with `sync`. True also where a folder cannot be synced
// (Windows: the write-through move makes the name durable); false, with the
// errno value in `error`, when the disk refused it.
bool sync_folder_of(const char* path, int& error, int (*sync)(int));

// Removes the file `path`; false, with errno set, when it stays.
bool remove_file(const char* path);

// Opens `target` to rewrite it in place; its descriptor in `fd` and its
// size in `size`. 0, or the errno value (`not_plain` set when the name is
// taken by something other than a file on a disk).
int open_in_place(const SaveTarget& target, int& fd, size_t& size, bool& not_plain);

// Moves `fd` to its first byte. False with errno set on failure.
bool seek_to_start(int fd);

// Reads or writes up to `length` bytes of `fd` from byte `at` on, as read(2)
// and write(2) would (POSIX: pread, pwrite, which leave the file's offset).
ssize_t read_at(int fd, void* into, size_t length, size_t at);
ssize_t write_at(int fd, const void* data, size_t length, size_t at);

// Makes the file `fd` `size` bytes long. 0, or -1 with errno set.
int set_file_size(int fd, size_t size);

// The folder where a copy goes when the target's own folder takes none
// (POSIX: $TMPDIR or /tmp; Windows: the user's temporary folder), with its
// final separator. False when there is none.
bool temporary_folder(char folder[PathSize]);

// Calls `each` with the name of every entry of the folder whose path,
// final separator included, is `folder` ("" for the current folder). An
// entry that cannot be listed is passed over.
void list_folder(const char* folder, const std::function<void(const char* name)>& each);

// Whether `path` is a plain file last written more than `seconds` ago.
bool is_old_plain_file(const char* path, int seconds);

// Whether `name` begins with `stem`, as the file system compares names
// (Windows ignores case).
bool name_starts_with(const char* name, const char* stem);

// The stops that end the program (POSIX: SIGINT, SIGTERM, SIGHUP; Windows:
// Ctrl+C and Ctrl+Break) wait from hold_stops until release_stops, so that
// they never leave a temporary or a part-written file behind. Saves may run
// in two threads at once.
void hold_stops();
void release_stops();

} // namespace save_system
