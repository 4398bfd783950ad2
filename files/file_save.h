// Saving a file's whole contents under a path without ever leaving a damaged
// or half-written file behind, and keeping what the user set up around it
// (links, owner, group, mode).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// What a save came to. It converts to true only when the file was saved.
struct [[nodiscard]] SaveResult {
    int error = 0;                 // 0: saved; otherwise the errno value of the step that failed
    bool not_a_plain_file = false; // the name is taken by a folder, device or the like (error EISDIR or EINVAL)
    explicit operator bool() const { return error == 0; }
};

// Replaces (or creates) the file at `path` with `length` bytes of `data`.
//
// Symbolic links are followed to the file they name (at most 40 of them; a
// loop fails); a link to a missing file creates that file, and the links
// stay. A file that this user could not open for writing is refused. Then:
// - the new contents are written to a temporary file beside the file, synced
//   and renamed over it, when that keeps everything: no file yet, or a plain
//   file with one name, in a folder this user can write, whose owner and
//   group the new file can be given;
// - otherwise (a second hard link, a folder this user cannot write, an owner
//   or group that cannot be given, or a disk with no room for the temporary
//   copy) the file is rewritten in place: the old contents are kept in
//   memory, the new ones written and synced, and on a failed write the old
//   contents are written back.
// SIGINT, SIGTERM and SIGHUP are held while this runs and act once it has
// finished or undone its work. On any failure the earlier file is left as it
// was, no temporary file is left behind, and the result says why.
SaveResult save_file_contents(const char* path, const uint8_t* data, size_t length);

// The write that saving uses; tests replace it to inject failures. Writing
// the old contents back after a failed in-place rewrite does not go through
// it.
using FileWriter = ssize_t (*)(int fd, const void* data, size_t length);
void set_file_writer(FileWriter writer); // nullptr: the real write

// The sync that saving uses for the file it writes (fsync; FlushFileBuffers
// on Windows); tests replace it to hold a save at that point.
using FileSyncer = int (*)(int fd);
void set_file_syncer(FileSyncer syncer); // nullptr: the real fsync

// Flushes what was written to fd to the disk: fsync, or FlushFileBuffers
// on Windows. 0, or -1 with errno set. (The system's own half of saving.)
int flush_file(int fd);

// The sync that saving uses: the syncer above, or flush_file.
int sync_file(int fd);

// Writes all `length` bytes to fd through the writer above, retrying short
// writes. False on any failure, with errno saying why (EIO for a write that
// took nothing).
bool write_all(int fd, const uint8_t* data, size_t length);

// Runs `step(done)` until `length` bytes are done: each step reads or writes
// what is left from byte `done` on and returns what read(2) or write(2)
// would. A step cut short by a signal (EINTR) is tried again; one that does
// nothing (end of file) or fails stops early, with errno as it left it.
// Returns how many bytes were done.
template <typename Step>
size_t repeat_until_done(size_t length, Step step) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = step(done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}
