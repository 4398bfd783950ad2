// Saving a file's whole contents under a path without ever leaving a damaged
// or half-written file behind, and keeping what the user set up around it
// (links, owner, group, mode).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr size_t SavePathSize = 4096;

// What a save came to. It converts to true only when the file was saved and
// is on the disk.
struct [[nodiscard]] SaveResult {
    int error = 0;                 // 0: saved; otherwise the errno value of the step that failed
    bool not_a_plain_file = false; // the name is taken by a folder, device or the like (error EISDIR or EINVAL)
    // The new file is in place, but the folder could not be synced after
    // the rename (error says why): a power cut may still bring back the
    // earlier file.
    bool not_durable = false;
    // Rewriting the file in place failed, and so did writing its old
    // contents back: the file now holds part of each. The old contents are
    // kept in `old_kept` and the new ones in `new_kept` (empty when they
    // could not be kept).
    bool damaged = false;
    char old_kept[SavePathSize] = {};
    char new_kept[SavePathSize] = {};
    explicit operator bool() const { return error == 0; }
    // Whether the file now holds the new contents (on the disk or not yet).
    bool replaced() const { return error == 0 || not_durable; }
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
//   copy) the file is rewritten in place: first its old contents are copied
//   to a hidden file beside it (".NAME.oldXXXXXX"), or where the folder
//   takes no new file to the system's temporary folder ("tamsel-NAME.old
//   XXXXXX"), synced; then the new ones written and synced, and on a failed
//   write the old contents are written back and the copy removed. When no
//   copy can be made, the file is not touched.
// SIGINT, SIGTERM and SIGHUP are held while this runs and act once it has
// finished or undone its work. On any failure the earlier file is left as it
// was, no temporary file is left behind, and the result says why; the two
// exceptions are said in the result: `not_durable` and `damaged` above.
//
// Each save also removes what an earlier save of the same file left when it
// was killed before its rename: files named as this save names its
// temporary file (".NAME.tmpXXXXXX"), plain files, last written more than a
// minute ago. The copies of old contents are never removed that way: after
// a save killed while it rewrote the file in place, the copy is the one
// whole version.
SaveResult save_file_contents(const char* path, const uint8_t* data, size_t length);

// The write that saving uses; tests replace it to inject failures (a short
// write, say; any call can also be failed through files/file_calls.h).
// Writing the old contents back after a failed in-place rewrite does not go
// through it.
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
// took nothing); `done`, when given, says how many bytes were written.
bool write_all(int fd, const uint8_t* data, size_t length, size_t* done = nullptr);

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
