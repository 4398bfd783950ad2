// POSIX: the copies in the XDG state folder, locked with flock.
#include "recovery/recovery_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Maps the recovery code's file calls onto POSIX: finding and making the state folder, locking,
// reading, removing and listing files. Calls that tests can make fail ask injected first, then
// report through errno and their return value as a real failure would. A lock is the open
// descriptor from take_lock and ends in release_lock or remove_locked_file. A listing goes from
// open_listing through next_name until nullptr to close_listing, holding one of four shared slots
// meanwhile.
const char RecoveryPathSeparator = '/';

bool find_state_folder(char folder[RecoveryPathSize], const char** missing) {
    *missing = "neither XDG_STATE_HOME nor HOME names a folder";
    const char* state = std::getenv("XDG_STATE_HOME");
    int n;
    if (state && state[0] == '/') {
        n = std::snprintf(folder, RecoveryPathSize, "%s/tamsel/recovery", state);
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) return false;
        n = std::snprintf(folder, RecoveryPathSize, "%s/.local/state/tamsel/recovery", home);
    }
    // snprintf returns the length the whole path needs, so 4096 or more means it was cut, and a
    // cut path would name a different folder.
    return n > 0 && size_t(n) < RecoveryPathSize;
}

// A failure the tests injected: errno set, the call not made.
static bool injected(const char* call) {
    if (int error = injected_fault(call)) {
        errno = error;
        return true;
    }
    return false;
}

bool make_folders(const char* path) {
    if (injected("make_folders")) return false;
    char partial[RecoveryPathSize];
    size_t length = std::strlen(path);
    if (length >= RecoveryPathSize) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Each separator, and the end of the path, closes one prefix to make: "/a/b" gives "/a" at i =
    // 2 and "/a/b" at i = 4. Starting at 1 skips the empty prefix before a leading slash.
    for (size_t i = 1; i <= length; ++i) {
        if (i < length && path[i] != '/') continue;
        std::memcpy(partial, path, i);
        partial[i] = 0;
        // EEXIST is no failure here, but it also comes up when a plain file has the name, hence
        // the stat below. stat follows links, so a link to a folder passes.
        if (::mkdir(partial, 0700) != 0 && errno != EEXIST) return false;
        struct stat info;
        if (::stat(partial, &info) != 0) return false;
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

RecoveryLock take_lock(const char* path, bool create) {
    if (injected("take_lock")) return NoRecoveryLock;
    // O_CLOEXEC matters for the lock: flock belongs to the open file, so a program started with an
    // inherited descriptor would keep it held after this process ends.
    int fd = ::open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return NoRecoveryLock;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, and the caller tells a held lock by its EWOULDBLOCK.
        int error = errno;
        ::close(fd);
        errno = error;
        return NoRecoveryLock;
    }
    return fd;
}

void release_lock(RecoveryLock lock) {
    if (lock != NoRecoveryLock) ::close(int(lock));
}

// Gives the lock up on every path, failures included, so the caller must not release it again.
bool remove_locked_file(RecoveryLock lock, const char* path) {
    if (injected("remove_locked_file")) {
        release_lock(lock);
        return false;
    }
    bool removed = ::unlink(path) == 0 || errno == ENOENT;
    release_lock(lock);
    return removed;
}

bool remove_file(const char* path) {
    if (injected("remove_file")) return false;
    return ::unlink(path) == 0 || errno == ENOENT;
}

bool move_file(const char* from, const char* to) {
    if (injected("move_file")) return false;
    return ::rename(from, to) == 0;
}

FileKind file_kind(const char* path) {
    if (injected("file_kind")) return FileKind::Unknown;
    struct stat info;
    // ENOTDIR means that a folder along the path is really a file, so nothing can be at `path`.
    if (::lstat(path, &info) != 0) return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unknown;
    return S_ISREG(info.st_mode) ? FileKind::Plain : FileKind::Other;
}

int64_t plain_file_size(const char* path) {
    if (injected("plain_file_size")) return -1;
    struct stat info;
    if (::lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return int64_t(info.st_size);
}

int64_t modified_ns(const char* path) {
    if (injected("modified_ns")) return -1;
    struct stat info;
    if (::lstat(path, &info) != 0) return -1;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

int64_t read_plain_file(const char* path, uint8_t* data, size_t most, bool follow_links) {
    if (injected("read_plain_file")) return -1;
    // O_NONBLOCK lets the open of a named pipe return without a writer; the fstat below then turns
    // the pipe away.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ELOOP) errno = EINVAL; // the link itself: no plain file
        return -1;
    }
    struct stat info;
    // Asks about the open descriptor rather than the path, so the file checked is the file read
    // even if the name is replaced in between.
    bool known = ::fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        int error = known ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    size_t length = 0;
    // One read may give less than asked for, so this goes on until `most` bytes or the end of the
    // file. A result equal to `most` leaves open whether more follows.
    while (length < most) {
        ssize_t n = ::read(fd, data + length, most - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (n == 0) break;
        length += size_t(n);
    }
    ::close(fd);
    return int64_t(length);
}

bool same_folder(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

int64_t now_ns() {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The stamp takes 15 characters and its end, so `size` must be at least 16.
void utc_stamp(char* text, size_t size) {
    time_t now = std::time(nullptr);
    tm utc;
    ::gmtime_r(&now, &utc);
    std::strftime(text, size, "%Y%m%d-%H%M%S", &utc);
}

long process_number() { return long(::getpid()); }

struct FolderListing {
    // nullptr marks a free slot; the static array in open_listing starts out with all of them
    // free.
    DIR* folder;
};

FolderListing* open_listing(const char* folder) {
    static FolderListing listings[4]; // the most a search has open at once
    DIR* opened = ::opendir(folder);
    if (!opened) return nullptr;
    for (FolderListing& listing : listings)
        if (!listing.folder) {
            listing.folder = opened;
            return &listing;
        }
    ::closedir(opened);
    // Set after closedir, which could otherwise overwrite it.
    errno = EMFILE;
    return nullptr;
}

const char* next_name(FolderListing* listing) {
    // The name lives in the folder stream's own buffer, so copy it before the next call or
    // close_listing. A read error ends the listing just as its last entry does.
    while (const dirent* entry = ::readdir(listing->folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) return entry->d_name;
    return nullptr;
}

void close_listing(FolderListing* listing) {
    ::closedir(listing->folder);
    listing->folder = nullptr;
}

bool current_folder(char* folder, size_t size) { return ::getcwd(folder, size) != nullptr; }
