// Saving on Linux and other POSIX systems: the primitives of
// files/file_save_system.h in POSIX calls, and what POSIX decides for
// itself: symbolic links followed by hand, the owner, group and mode kept,
// a write-protected file refused (faccessat), a rename only where it keeps
// everything, folders synced, SIGINT, SIGTERM and SIGHUP held.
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
#include "files/file_save.h"
#include "files/file_save_system.h"

namespace calls = file_calls;
using save_system::folder_length;
using save_system::PathSize;

// As many symbolic links as the kernel itself follows in one path; more is
// taken for a loop.
constexpr int MostLinksFollowed = 40;

int flush_file(int fd) { return calls::fsync(fd); }

// The folder part of `path`, or "." for a bare name.
static void folder_of(const char* path, char folder[PathSize]) {
    size_t length = folder_length(path);
    if (length)
        std::snprintf(folder, PathSize, "%.*s", int(length), path);
    else
        std::strcpy(folder, ".");
}

namespace save_system {

static TargetKind kind_of(mode_t mode) {
    return S_ISREG(mode) ? TargetKind::Plain : S_ISDIR(mode) ? TargetKind::Folder : TargetKind::Other;
}

// Follows symbolic links from `path` to the file they name: an existing
// file, a file that does not exist yet (a new file, or the target of a
// dangling link), or a failure.
bool find_target(const char* path, SaveTarget& target, int& error) {
    error = ENAMETOOLONG;
    if (std::strlen(path) >= PathSize) return false;
    std::strcpy(target.path, path);
    for (int links = 0;; ++links) {
        struct stat info;
        if (calls::lstat(target.path, &info) != 0) {
            error = errno;
            target.kind = TargetKind::Missing;
            return error == ENOENT;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.kind = kind_of(info.st_mode);
            target.owner = info.st_uid;
            target.group = info.st_gid;
            target.mode = info.st_mode & 07777;
            // A second name would be cut off from the new file.
            target.rename_keeps_all = info.st_nlink == 1;
            return true;
        }
        error = ELOOP;
        if (links == MostLinksFollowed) return false;
        char named[PathSize];
        ssize_t n = calls::readlink(target.path, named, sizeof named);
        error = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
        if (n <= 0 || size_t(n) >= sizeof named) return false;
        named[n] = 0;
        // A relative link names a file relative to the folder the link is in.
        size_t folder = named[0] == '/' ? 0 : folder_length(target.path);
        error = ENAMETOOLONG;
        if (folder + size_t(n) >= PathSize) return false;
        std::memcpy(target.path + folder, named, size_t(n) + 1);
    }
}

// A file this user could not open for writing is refused; a rename keeps
// everything only in a folder this user can write (the new file's owner and
// group are tried when it is made).
bool may_replace(SaveTarget& target, int& error) {
    if (::faccessat(AT_FDCWD, target.path, W_OK, AT_EACCESS) != 0) {
        error = errno;
        return false;
    }
    char folder[PathSize];
    folder_of(target.path, folder);
    bool folder_writable = ::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0;
    target.rename_keeps_all = target.rename_keeps_all && folder_writable;
    return true;
}

int make_unique_file(const char* stem, char made[PathSize], int& error) {
    if (std::snprintf(made, PathSize, "%sXXXXXX", stem) >= int(PathSize)) {
        error = ENAMETOOLONG;
        return -1;
    }
    int fd = calls::mkstemp(made);
    if (fd < 0) error = errno;
    return fd;
}

// The owner first: changing it clears set-user-ID bits that the mode then
// puts back. A new file gets the permission bits of the file it replaces, or
// those of a newly created file.
Outcome give_details(int fd, const SaveTarget& target, int& error) {
    mode_t mode;
    if (target.kind == TargetKind::Missing) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    } else {
        mode = mode_t(target.mode);
        struct stat made;
        if (calls::fstat(fd, &made) != 0 || ((made.st_uid != target.owner || made.st_gid != target.group) &&
                                             calls::fchown(fd, uid_t(target.owner), gid_t(target.group)) != 0)) {
            error = errno;
            return Outcome::OwnerNotKept;
        }
    }
    if (calls::fchmod(fd, mode) != 0) {
        error = errno;
        return Outcome::Failed;
    }
    return Outcome::Saved;
}

Outcome move_into_place(const char* temporary, const SaveTarget& target, int& error) {
    if (calls::rename(temporary, target.path) == 0) return Outcome::Saved;
    error = errno;
    return Outcome::Failed;
}

// A folder that cannot be opened or does not take a sync (EINVAL, EROFS)
// counts as synced.
bool sync_folder_of(const char* path, int& error, int (*sync)(int)) {
    char folder[PathSize];
    folder_of(path, folder);
    int folder_fd = calls::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return true;
    bool lost = sync(folder_fd) != 0 && errno != EINVAL && errno != EROFS;
    if (lost) error = errno;
    calls::close(folder_fd);
    return !lost;
}

bool remove_file(const char* path) { return calls::unlink(path) == 0; }

int open_in_place(const SaveTarget& target, int& fd, size_t& size, bool& not_plain) {
    not_plain = false;
    fd = calls::open(target.path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info;
    int error = calls::fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? EINVAL : 0;
    if (error) {
        calls::close(fd);
        fd = -1;
        return error;
    }
    size = size_t(info.st_size);
    return 0;
}

bool seek_to_start(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

ssize_t read_at(int fd, void* into, size_t length, size_t at) { return calls::pread(fd, into, length, off_t(at)); }
ssize_t write_at(int fd, const void* data, size_t length, size_t at) {
    return calls::pwrite(fd, data, length, off_t(at));
}

int set_file_size(int fd, size_t size) { return calls::ftruncate(fd, off_t(size)); }

// $TMPDIR when it names one, else /tmp.
bool temporary_folder(char folder[PathSize]) {
    const char* named = std::getenv("TMPDIR");
    return std::snprintf(folder, PathSize, "%s/", named && named[0] == '/' ? named : "/tmp") < int(PathSize);
}

void list_folder(const char* folder, const std::function<void(const char* name)>& each) {
    DIR* listing = ::opendir(folder[0] ? folder : ".");
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) each(entry->d_name);
    ::closedir(listing);
}

bool is_old_plain_file(const char* path, int seconds) {
    struct stat info;
    return calls::lstat(path, &info) == 0 && S_ISREG(info.st_mode) && std::time(nullptr) - info.st_mtime >= seconds;
}

bool name_starts_with(const char* name, const char* stem) { return std::strncmp(name, stem, std::strlen(stem)) == 0; }

// The earlier mask of the thread whose save holds the signals (the mask is
// the thread's own); a pending signal acts as it is put back.
static thread_local sigset_t earlier_mask;

void hold_stops() {
    sigset_t exit_signals;
    sigemptyset(&exit_signals);
    sigaddset(&exit_signals, SIGINT);
    sigaddset(&exit_signals, SIGTERM);
    sigaddset(&exit_signals, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &exit_signals, &earlier_mask);
}

void release_stops() { ::sigprocmask(SIG_SETMASK, &earlier_mask, nullptr); }

} // namespace save_system
