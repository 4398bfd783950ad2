// The careful save of files/file_save.h, written once over the system's
// primitives (files/file_save_system.h: file_save_posix.cpp and
// file_save_windows.cpp), and the writes and syncs that tests can replace
// (besides failing any call through files/file_calls.h).
#include "files/file_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/file_calls.h"
#include "files/file_save_system.h"

namespace calls = file_calls;
using namespace save_system;

static FileWriter writer = nullptr;
static FileSyncer syncer = nullptr;

void set_file_writer(FileWriter w) { writer = w; }
void set_file_syncer(FileSyncer s) { syncer = s; }

bool write_all(int fd, const uint8_t* data, size_t length, size_t* written) {
    size_t done = repeat_until_done(length, [&](size_t from) {
        ssize_t n = writer ? writer(fd, data + from, length - from) : file_calls::write(fd, data + from, length - from);
        if (n == 0) errno = EIO;
        return n;
    });
    if (written) *written = done;
    return done == length;
}

int sync_file(int fd) { return syncer ? syncer(fd) : flush_file(fd); }

static_assert(PathSize == SavePathSize);

static bool no_room(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC;
}

// The new contents written in full to a temporary file ".NAME.tmpXXXXXX"
// beside the target, synced, and renamed over it (or to it, when it is
// missing). The temporary file never outlives this call. Any outcome but
// Saved leaves its errno value in `error`.
static Outcome replace_by_rename(const SaveTarget& target, const uint8_t* data, size_t length, int& error) {
    size_t folder = folder_length(target.path);
    char stem[PathSize];
    if (std::snprintf(stem, sizeof stem, "%.*s.%s.tmp", int(folder), target.path, target.path + folder) >=
        int(sizeof stem)) {
        error = ENAMETOOLONG;
        return Outcome::Failed;
    }
    char temporary[PathSize];
    int fd = make_unique_file(stem, temporary, error);
    if (fd < 0) return no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    Outcome outcome = give_details(fd, target, error);
    if (outcome == Outcome::Saved && (!write_all(fd, data, length) || sync_file(fd) != 0)) {
        error = errno;
        outcome = no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    if (calls::close(fd) != 0 && outcome == Outcome::Saved) {
        error = errno;
        outcome = no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    if (outcome == Outcome::Saved) outcome = move_into_place(temporary, target, error);
    if (outcome != Outcome::Saved) {
        remove_file(temporary);
        return outcome;
    }
    // Make the rename itself durable. A sync that fails with an error of the
    // disk means the rename may not be on it yet: the new file is in place,
    // and the result says it may not last.
    return sync_folder_of(target.path, error, sync_file) ? Outcome::Saved : Outcome::NotDurable;
}

// Writes `size` bytes with the plain write (not a writer a test put in).
static bool write_plain(int fd, const uint8_t* data, size_t size) {
    size_t done = repeat_until_done(size, [&](size_t from) {
        ssize_t n = calls::write(fd, data + from, size - from);
        if (n == 0) errno = EIO;
        return n;
    });
    return done == size;
}

static bool read_whole(int fd, uint8_t* into, size_t size) {
    size_t done = repeat_until_done(size, [&](size_t from) {
        ssize_t n = read_at(fd, into + from, size - from, from);
        if (n == 0) errno = EIO; // the file became shorter while it was read
        return n;
    });
    return done == size;
}

// Writes the old contents back after a failed in-place rewrite, and syncs
// them. This uses the plain write: the old contents go over blocks the file
// already had. False when any step failed: the file may then hold part of
// the new contents.
static bool put_back(int fd, const uint8_t* old, size_t size) {
    size_t done = repeat_until_done(size, [&](size_t from) {
        ssize_t n = write_at(fd, old + from, size - from, from);
        if (n == 0) errno = EIO;
        return n;
    });
    return done == size && set_file_size(fd, size) == 0 && flush_file(fd) == 0;
}

// Writes `size` bytes of `data` to a new file of its own, synced, named
// after `target` with `kind` ("old", "new"): ".NAME.oldXXXXXX" beside the
// target, or, where that cannot be made or written (a folder that takes no
// new file, a full disk), "tamsel-NAME.oldXXXXXX" in the system's temporary
// folder. The copy is readable by this user alone. Its name goes to `kept`;
// false, with errno set, when neither place took it.
static bool keep_copy(const char* target, const char* kind, const uint8_t* data, size_t size, char kept[PathSize]) {
    size_t folder = folder_length(target);
    char elsewhere[PathSize];
    bool has_elsewhere = temporary_folder(elsewhere);
    int error = EIO;
    for (int place = 0; place < 2; ++place) {
        if (place == 1 && !has_elsewhere) break;
        char stem[PathSize];
        int n = place == 0 ? std::snprintf(stem, PathSize, "%.*s.%s.%s", int(folder), target, target + folder, kind)
                           : std::snprintf(stem, PathSize, "%stamsel-%s.%s", elsewhere, target + folder, kind);
        if (n < 0 || size_t(n) >= PathSize) {
            error = ENAMETOOLONG;
            continue;
        }
        int fd = make_unique_file(stem, kept, error);
        if (fd < 0) continue;
        // The plain write and sync, not those a test may have put in for
        // the file being saved.
        bool written = write_plain(fd, data, size) && flush_file(fd) == 0;
        if (!written) error = errno;
        if (calls::close(fd) != 0 && written) {
            error = errno;
            written = false;
        }
        if (written && sync_folder_of(kept, error, flush_file)) return true;
        remove_file(kept);
    }
    kept[0] = 0;
    errno = error;
    return false;
}

// Rewrites the target itself, so that its other names, its owner, group,
// mode and everything else about it stay. Before the file is touched its old
// contents are copied to a file of their own (keep_copy); they are also
// kept in memory and written back if any part of writing the new ones
// fails. The copy goes once the file holds the new or the old contents
// again; when even writing back failed, the result is `damaged` and names
// the copy, and the new contents are kept beside it as well where they can
// be.
static SaveResult rewrite_in_place(const SaveTarget& target, const uint8_t* data, size_t length) {
    int fd = -1;
    size_t old_size = 0;
    bool not_plain = false;
    if (int error = open_in_place(target, fd, old_size, not_plain)) return {error, not_plain};
    SaveResult result;
    auto* old = static_cast<uint8_t*>(std::malloc(old_size ? old_size : 1));
    if (!old) {
        result.error = ENOMEM;
    } else if (!read_whole(fd, old, old_size)) {
        result.error = errno;
    } else if (!keep_copy(target.path, "old", old, old_size, result.old_kept)) {
        result.error = errno; // the file is not touched without a copy of what it holds
    } else {
        errno = 0;
        // Whether the file was changed at all: a first write that took
        // nothing leaves it as it was, with nothing to put back.
        size_t written = 0;
        bool wrote = seek_to_start(fd) && write_all(fd, data, length, &written);
        bool touched = wrote || written > 0;
        bool saved = wrote && set_file_size(fd, length) == 0 && sync_file(fd) == 0;
        if (!saved) {
            result.error = errno ? errno : EIO;
            if (touched && !put_back(fd, old, old_size)) {
                result.damaged = true;
                keep_copy(target.path, "new", data, length, result.new_kept);
            }
        }
        if (!result.damaged) {
            remove_file(result.old_kept);
            result.old_kept[0] = 0;
        }
    }
    std::free(old);
    // After a successful sync the new contents are on the disk; close
    // cannot take them back.
    calls::close(fd);
    return result;
}

// Whether `name` is one this save would give its temporary file, `stem`
// (".NAME.tmp") and the six letters or digits of make_unique_file.
static bool is_own_temporary(const char* name, const char* stem) {
    size_t stem_length = std::strlen(stem);
    if (std::strlen(name) != stem_length + 6 || !name_starts_with(name, stem)) return false;
    for (const char* c = name + stem_length; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}

// How old a temporary file must be, in seconds, before it counts as left by
// a save that was killed: no save runs for that long.
constexpr int LeftoverAge = 60;

// Removes the temporary files that earlier saves of `target` left when they
// were killed before their rename (see files/file_save.h). What cannot be
// looked at or removed is left as it is: it never stops the save.
static void remove_leftovers(const char* target) {
    size_t folder_end = folder_length(target);
    char folder[PathSize];
    char stem[PathSize];
    std::snprintf(folder, sizeof folder, "%.*s", int(folder_end), target);
    if (std::snprintf(stem, sizeof stem, ".%s.tmp", target + folder_end) >= int(sizeof stem)) return;
    list_folder(folder, [&](const char* name) {
        if (!is_own_temporary(name, stem)) return;
        char path[PathSize];
        if (std::snprintf(path, sizeof path, "%s%s", folder, name) >= int(sizeof path)) return;
        if (is_old_plain_file(path, LeftoverAge)) remove_file(path);
    });
}

static SaveResult save_decided(const char* path, const uint8_t* data, size_t length) {
    SaveTarget target;
    int error = 0;
    if (!find_target(path, target, error)) return {error};
    remove_leftovers(target.path);
    switch (target.kind) {
    case TargetKind::Missing:
        switch (replace_by_rename(target, data, length, error)) {
        case Outcome::Saved: return {};
        case Outcome::NotDurable: return {error, false, true};
        default: return {error};
        }
    // A folder or device of that name is in the way.
    case TargetKind::Folder: return {EISDIR, true};
    case TargetKind::Other: return {EINVAL, true};
    case TargetKind::Plain: break;
    }
    // A file this user may not write is not replaced behind their back, even
    // where the folder would allow it.
    if (!may_replace(target, error)) return {error};
    if (target.rename_keeps_all) {
        switch (replace_by_rename(target, data, length, error)) {
        case Outcome::Saved: return {};
        case Outcome::NotDurable: return {error, false, true};
        case Outcome::Failed: return {error};
        case Outcome::NoRoom:       // the file's own blocks need no new space
        case Outcome::OwnerNotKept: // in place, the owner and group stay
        case Outcome::HeldOpen:     // the holder still lets it be written
            break;
        }
    }
    return rewrite_in_place(target, data, length);
}

SaveResult save_file_contents(const char* path, const uint8_t* data, size_t length) {
    // A pending stop acts once the save has finished or been undone.
    hold_stops();
    SaveResult result = save_decided(path, data, length);
    release_stops();
    return result;
}
