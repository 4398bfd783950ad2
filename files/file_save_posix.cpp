// Saving on Linux and other POSIX systems: the policy that files/file_save.h
// describes, in POSIX calls.
#include "files/file_save.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_calls.h"

namespace calls = file_calls;

constexpr size_t PathSize = SavePathSize;
// As many symbolic links as the kernel itself follows in one path; more is
// taken for a loop.
constexpr int MostLinksFollowed = 40;

int flush_file(int fd) { return calls::fsync(fd); }

// How long the folder part of `path` is, its final slash included (0 for a
// bare name).
static size_t folder_length(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? size_t(slash - path + 1) : 0;
}

// The folder part of `path`, or "." for a bare name.
static void folder_of(const char* path, char folder[PathSize]) {
    size_t length = folder_length(path);
    if (length)
        std::snprintf(folder, PathSize, "%.*s", int(length), path);
    else
        std::strcpy(folder, ".");
}

static bool no_room(int error) { return error == ENOSPC || error == EDQUOT; }

enum class Target { Exists, Missing, Failed };

// Follows symbolic links from `path` to the file they name, written into
// `target`: an existing file (its details in `info`), a file that does not
// exist yet (a new file, or the target of a dangling link), or a failure
// (its errno value in `error`).
static Target find_target(const char* path, char target[PathSize], struct stat& info, int& error) {
    error = ENAMETOOLONG;
    if (std::strlen(path) >= PathSize) return Target::Failed;
    std::strcpy(target, path);
    for (int links = 0;; ++links) {
        if (calls::lstat(target, &info) != 0) {
            error = errno;
            return error == ENOENT ? Target::Missing : Target::Failed;
        }
        if (!S_ISLNK(info.st_mode)) return Target::Exists;
        error = ELOOP;
        if (links == MostLinksFollowed) return Target::Failed;
        char named[PathSize];
        ssize_t n = calls::readlink(target, named, sizeof named);
        error = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
        if (n <= 0 || size_t(n) >= sizeof named) return Target::Failed;
        named[n] = 0;
        // A relative link names a file relative to the folder the link is in.
        size_t folder = named[0] == '/' ? 0 : folder_length(target);
        error = ENAMETOOLONG;
        if (folder + size_t(n) >= PathSize) return Target::Failed;
        std::memcpy(target + folder, named, size_t(n) + 1);
    }
}

enum class Outcome { Saved, NotDurable, Failed, NoRoom, OwnerNotKept };

// Makes the temporary file's owner and group those of the file it replaces.
static bool give_owner(int fd, const struct stat& existing) {
    struct stat made;
    if (calls::fstat(fd, &made) != 0) return false;
    if (made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) return true;
    return calls::fchown(fd, existing.st_uid, existing.st_gid) == 0;
}

// Syncs the folder `name`, so that a name made or changed in it is on the
// disk. A folder that cannot be opened or does not take a sync (EINVAL,
// EROFS) counts as synced; false, with the errno value in `error`, when the
// disk refused it.
static bool sync_folder(const char* name, int& error, int (*sync)(int) = sync_file) {
    int folder_fd = calls::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return true;
    bool lost = sync(folder_fd) != 0 && errno != EINVAL && errno != EROFS;
    if (lost) error = errno;
    calls::close(folder_fd);
    return !lost;
}

// The new contents written in full to a temporary file beside `target`,
// synced, and renamed over it (or to it, when `existing` is null). The
// temporary file never outlives this call. Any outcome but Saved leaves its
// errno value in `error`.
static Outcome replace_by_rename(const char* target, const struct stat* existing, const uint8_t* data, size_t length,
                                 int& error) {
    size_t folder = folder_length(target);
    char temporary[PathSize];
    if (std::snprintf(temporary, sizeof temporary, "%.*s.%s.tmpXXXXXX", int(folder), target, target + folder) >=
        int(sizeof temporary)) {
        error = ENAMETOOLONG;
        return Outcome::Failed;
    }

    // The new file gets the permission bits of the file it replaces, or
    // those of a newly created file.
    mode_t mode;
    if (existing) {
        mode = existing->st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    int fd = calls::mkstemp(temporary);
    if (fd < 0) {
        error = errno;
        return no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    // The owner first: changing it clears set-user-ID bits that the mode
    // then puts back.
    Outcome outcome = Outcome::Saved;
    if (existing && !give_owner(fd, *existing)) {
        outcome = Outcome::OwnerNotKept;
        error = errno;
    } else if (calls::fchmod(fd, mode) != 0) {
        outcome = Outcome::Failed;
        error = errno;
    } else if (!write_all(fd, data, length) || sync_file(fd) != 0) {
        error = errno;
        outcome = no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    if (calls::close(fd) != 0 && outcome == Outcome::Saved) {
        error = errno;
        outcome = no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    if (outcome == Outcome::Saved && calls::rename(temporary, target) != 0) {
        error = errno;
        outcome = Outcome::Failed;
    }
    if (outcome != Outcome::Saved) {
        calls::unlink(temporary);
        return outcome;
    }
    // Make the rename itself durable. A folder that cannot be opened or that
    // does not take a sync (EINVAL, EROFS) leaves the save as it is; a sync
    // that fails with an error of the disk means the rename may not be on
    // it yet: the new file is in place, and the result says it may not last.
    char folder_name[PathSize];
    folder_of(target, folder_name);
    return sync_folder(folder_name, error) ? Outcome::Saved : Outcome::NotDurable;
}

static bool read_whole(int fd, uint8_t* into, size_t size) {
    size_t done = repeat_until_done(size, [&](size_t from) {
        ssize_t n = calls::pread(fd, into + from, size - from, off_t(from));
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
        ssize_t n = calls::pwrite(fd, old + from, size - from, off_t(from));
        if (n == 0) errno = EIO;
        return n;
    });
    return done == size && calls::ftruncate(fd, off_t(size)) == 0 && calls::fsync(fd) == 0;
}

// The system's temporary folder: $TMPDIR when it names one, else /tmp.
static const char* temporary_folder() {
    const char* named = std::getenv("TMPDIR");
    return named && named[0] == '/' ? named : "/tmp";
}

// Writes `size` bytes of `data` to a new file of its own, synced, named
// after `target` with `kind` ("old", "new"): ".NAME.oldXXXXXX" beside the
// target, or, where that cannot be made or written (a folder that takes no
// new file, a full disk), "tamsel-NAME.oldXXXXXX" in the temporary folder.
// The copy is readable by this user alone. Its name goes to `kept`; false,
// with errno set, when neither place took it.
static bool keep_copy(const char* target, const char* kind, const uint8_t* data, size_t size, char kept[PathSize]) {
    size_t folder = folder_length(target);
    int error = 0;
    for (int place = 0; place < 2; ++place) {
        int n = place == 0
                    ? std::snprintf(kept, PathSize, "%.*s.%s.%sXXXXXX", int(folder), target, target + folder, kind)
                    : std::snprintf(kept, PathSize, "%s/tamsel-%s.%sXXXXXX", temporary_folder(), target + folder, kind);
        if (n < 0 || size_t(n) >= PathSize) {
            error = ENAMETOOLONG;
            continue;
        }
        int fd = calls::mkstemp(kept);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // The plain write and sync, not those a test may have put in for
        // the file being saved.
        size_t done = repeat_until_done(size, [&](size_t from) {
            ssize_t n = calls::write(fd, data + from, size - from);
            if (n == 0) errno = EIO;
            return n;
        });
        bool written = done == size && calls::fsync(fd) == 0;
        if (!written) error = errno;
        if (calls::close(fd) != 0 && written) {
            error = errno;
            written = false;
        }
        char kept_folder[PathSize];
        folder_of(kept, kept_folder);
        if (written && sync_folder(kept_folder, error, calls::fsync)) return true;
        calls::unlink(kept);
    }
    kept[0] = 0;
    errno = error;
    return false;
}

// Rewrites `target` itself, so that its other names, its owner, group, mode
// and everything else about it stay. Before the file is touched its old
// contents are copied to a file of their own (keep_copy); they are also
// kept in memory and written back if any part of writing the new ones
// fails. The copy goes once the file holds the new or the old contents
// again; when even writing back failed, the result is `damaged` and names
// the copy, and the new contents are kept beside it as well where they can
// be.
static SaveResult rewrite_in_place(const char* target, const uint8_t* data, size_t length) {
    int fd = calls::open(target, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {errno};
    SaveResult result;
    struct stat info;
    if (calls::fstat(fd, &info) != 0) {
        result.error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        result.error = EINVAL;
    } else {
        size_t old_size = size_t(info.st_size);
        auto* old = static_cast<uint8_t*>(std::malloc(old_size ? old_size : 1));
        if (!old) {
            result.error = ENOMEM;
        } else if (!read_whole(fd, old, old_size)) {
            result.error = errno;
        } else if (!keep_copy(target, "old", old, old_size, result.old_kept)) {
            result.error = errno; // the file is not touched without a copy of what it holds
        } else {
            errno = 0;
            // Whether the file was changed at all: a first write that took
            // nothing leaves it as it was, with nothing to put back.
            size_t written = 0;
            bool seeked = ::lseek(fd, 0, SEEK_SET) == 0;
            bool wrote = seeked && write_all(fd, data, length, &written);
            bool touched = wrote || written > 0;
            bool saved = wrote && calls::ftruncate(fd, off_t(length)) == 0 && sync_file(fd) == 0;
            if (!saved) {
                result.error = errno ? errno : EIO;
                if (touched && !put_back(fd, old, old_size)) {
                    result.damaged = true;
                    keep_copy(target, "new", data, length, result.new_kept);
                }
            }
            if (!result.damaged) {
                calls::unlink(result.old_kept);
                result.old_kept[0] = 0;
            }
        }
        std::free(old);
    }
    // After a successful sync the new contents are on the disk; close
    // cannot take them back.
    calls::close(fd);
    return result;
}

// Whether `name` is one this save would give its temporary file for the
// file named `base`: "." base ".tmp" and the six letters or digits of
// mkstemp.
static bool is_own_temporary(const char* name, const char* base) {
    size_t base_length = std::strlen(base);
    if (name[0] != '.' || std::strncmp(name + 1, base, base_length) != 0) return false;
    const char* rest = name + 1 + base_length;
    if (std::strncmp(rest, ".tmp", 4) != 0) return false;
    rest += 4;
    for (int i = 0; i < 6; ++i) {
        char c = rest[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return rest[6] == 0;
}

// How old a temporary file must be before it counts as left by a save that
// was killed: no save runs for that long.
constexpr time_t LeftoverAge = 60;

// Removes the temporary files that earlier saves of `target` left when they
// were killed before their rename (see files/file_save.h). What cannot be
// looked at or removed is left as it is: it never stops the save.
static void remove_leftovers(const char* target) {
    char folder[PathSize];
    folder_of(target, folder);
    const char* base = target + folder_length(target);
    DIR* listing = ::opendir(folder);
    if (!listing) return;
    time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!is_own_temporary(entry->d_name, base)) continue;
        char path[PathSize];
        if (std::snprintf(path, sizeof path, "%s/%s", folder, entry->d_name) >= int(sizeof path)) continue;
        struct stat info;
        if (calls::lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (now - info.st_mtime < LeftoverAge) continue;
        calls::unlink(path);
    }
    ::closedir(listing);
}

static SaveResult save_decided(const char* path, const uint8_t* data, size_t length) {
    char target[PathSize];
    struct stat info;
    int error = 0;
    Target found = find_target(path, target, info, error);
    if (found == Target::Failed) return {error};
    remove_leftovers(target);
    if (found == Target::Missing) {
        switch (replace_by_rename(target, nullptr, data, length, error)) {
        case Outcome::Saved: return {};
        case Outcome::NotDurable: return {error, false, true};
        default: return {error};
        }
    }
    // A folder or device of that name is in the way.
    if (!S_ISREG(info.st_mode)) return {S_ISDIR(info.st_mode) ? EISDIR : EINVAL, true};
    // A file this user could not open for writing is not replaced behind
    // its back, even where the folder would allow it.
    if (::faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) return {errno};

    char folder[PathSize];
    folder_of(target, folder);
    bool folder_writable = ::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0;
    if (info.st_nlink == 1 && folder_writable) {
        switch (replace_by_rename(target, &info, data, length, error)) {
        case Outcome::Saved: return {};
        case Outcome::NotDurable: return {error, false, true};
        case Outcome::Failed: return {error};
        case Outcome::NoRoom:       // the file's own blocks need no new space
        case Outcome::OwnerNotKept: // in place, the owner and group stay
            break;
        }
    }
    return rewrite_in_place(target, data, length);
}

SaveResult save_file_contents(const char* path, const uint8_t* data, size_t length) {
    // The signals that end the program wait until the save has finished or
    // been undone, so that they never leave a temporary file or a part-
    // written file behind; a pending one acts as the mask is put back.
    sigset_t exit_signals, earlier;
    sigemptyset(&exit_signals);
    sigaddset(&exit_signals, SIGINT);
    sigaddset(&exit_signals, SIGTERM);
    sigaddset(&exit_signals, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &exit_signals, &earlier);
    SaveResult result = save_decided(path, data, length);
    ::sigprocmask(SIG_SETMASK, &earlier, nullptr);
    return result;
}
