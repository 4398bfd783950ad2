// Saving on Linux and other POSIX systems: the policy that files/file_save.h
// describes, in POSIX calls.
#include "files/file_save.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr size_t PathSize = 4096;
// As many symbolic links as the kernel itself follows in one path; more is
// taken for a loop.
constexpr int MostLinksFollowed = 40;

int flush_file(int fd) { return ::fsync(fd); }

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
        if (::lstat(target, &info) != 0) {
            error = errno;
            return error == ENOENT ? Target::Missing : Target::Failed;
        }
        if (!S_ISLNK(info.st_mode)) return Target::Exists;
        error = ELOOP;
        if (links == MostLinksFollowed) return Target::Failed;
        char named[PathSize];
        ssize_t n = ::readlink(target, named, sizeof named);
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

enum class Outcome { Saved, Failed, NoRoom, OwnerNotKept };

// Makes the temporary file's owner and group those of the file it replaces.
static bool give_owner(int fd, const struct stat& existing) {
    struct stat made;
    if (::fstat(fd, &made) != 0) return false;
    if (made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) return true;
    return ::fchown(fd, existing.st_uid, existing.st_gid) == 0;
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

    int fd = ::mkstemp(temporary);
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
    } else if (::fchmod(fd, mode) != 0) {
        outcome = Outcome::Failed;
        error = errno;
    } else if (!write_all(fd, data, length) || sync_file(fd) != 0) {
        error = errno;
        outcome = no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    if (::close(fd) != 0 && outcome == Outcome::Saved) {
        error = errno;
        outcome = no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    if (outcome == Outcome::Saved && ::rename(temporary, target) != 0) {
        error = errno;
        outcome = Outcome::Failed;
    }
    if (outcome != Outcome::Saved) {
        ::unlink(temporary);
        return outcome;
    }
    // Make the rename itself durable. A folder that cannot be opened or that
    // does not take a sync (EINVAL, EROFS) leaves the save as it is; a sync
    // that fails with an error of the disk means the rename may not be on
    // it, and the save is not reported as done.
    char folder_name[PathSize];
    folder_of(target, folder_name);
    int folder_fd = ::open(folder_name, O_RDONLY | O_DIRECTORY);
    if (folder_fd >= 0) {
        bool lost = sync_file(folder_fd) != 0 && errno != EINVAL && errno != EROFS;
        if (lost) error = errno;
        ::close(folder_fd);
        if (lost) return Outcome::Failed;
    }
    return Outcome::Saved;
}

static bool read_whole(int fd, uint8_t* into, size_t size) {
    size_t done = repeat_until_done(size, [&](size_t from) {
        ssize_t n = ::pread(fd, into + from, size - from, off_t(from));
        if (n == 0) errno = EIO; // the file became shorter while it was read
        return n;
    });
    return done == size;
}

// Writes the old contents back after a failed in-place rewrite. This uses
// the plain write: the old contents go over blocks the file already had.
static void put_back(int fd, const uint8_t* old, size_t size) {
    repeat_until_done(size, [&](size_t from) { return ::pwrite(fd, old + from, size - from, off_t(from)); });
    ::ftruncate(fd, off_t(size));
    ::fsync(fd);
}

// Rewrites `target` itself, so that its other names, its owner, group, mode
// and everything else about it stay. The old contents are kept in memory
// and written back if any part of writing the new ones fails. Returns 0
// when saved, else the errno value of the step that failed.
static int rewrite_in_place(const char* target, const uint8_t* data, size_t length) {
    int fd = ::open(target, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    } else {
        size_t old_size = size_t(info.st_size);
        auto* old = static_cast<uint8_t*>(std::malloc(old_size ? old_size : 1));
        if (!old) {
            error = ENOMEM;
        } else if (!read_whole(fd, old, old_size)) {
            error = errno;
        } else {
            errno = 0;
            bool saved = ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, data, length) &&
                         ::ftruncate(fd, off_t(length)) == 0 && sync_file(fd) == 0;
            if (!saved) {
                error = errno ? errno : EIO;
                put_back(fd, old, old_size);
            }
        }
        std::free(old);
    }
    // After a successful sync the new contents are on the disk; close
    // cannot take them back.
    ::close(fd);
    return error;
}

static SaveResult save_decided(const char* path, const uint8_t* data, size_t length) {
    char target[PathSize];
    struct stat info;
    int error = 0;
    switch (find_target(path, target, info, error)) {
    case Target::Failed: return {error};
    case Target::Missing:
        if (replace_by_rename(target, nullptr, data, length, error) == Outcome::Saved) return {};
        return {error};
    case Target::Exists: break;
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
        case Outcome::Failed: return {error};
        case Outcome::NoRoom:       // the file's own blocks need no new space
        case Outcome::OwnerNotKept: // in place, the owner and group stay
            break;
        }
    }
    return {rewrite_in_place(target, data, length)};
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
