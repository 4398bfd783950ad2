/*
 * Wraps each POSIX file call so that the failure hook is asked first. When the hook names an
 * error, the wrapper returns -1 with that errno and, except for close, the system is not called,
 * so the file or folder stays as it was. Otherwise arguments, result and errno are the system's
 * own.
 */
#include "files/file_calls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Whether the hook fails `call`; errno then holds its value.
static bool fails(FileCall call) {
    int error = file_fault(call);
    // Without a fault errno is left alone.
    if (error) errno = error;
    return error != 0;
}

namespace file_calls {

// The leading :: reaches the system's function; without it the wrapper would call itself.
int open(const char* path, int flags, mode_t mode) { return fails(FileCall::Open) ? -1 : ::open(path, flags, mode); }
ssize_t read(int fd, void* into, size_t length) { return fails(FileCall::Read) ? -1 : ::read(fd, into, length); }
// Counts as a Read like the plain read, so a hook that counts calls sees both in one sequence.
ssize_t pread(int fd, void* into, size_t length, off_t at) {
    return fails(FileCall::Read) ? -1 : ::pread(fd, into, length, at);
}
ssize_t write(int fd, const void* data, size_t length) {
    return fails(FileCall::Write) ? -1 : ::write(fd, data, length);
}
ssize_t pwrite(int fd, const void* data, size_t length, off_t at) {
    return fails(FileCall::Write) ? -1 : ::pwrite(fd, data, length, at);
}
int fsync(int fd) { return fails(FileCall::Sync) ? -1 : ::fsync(fd); }
// A close that the hook fails still closes: the system's own close frees
// the descriptor whatever it reports.
int close(int fd) {
    // The hook is asked before the close, but its error is stored after it, since a failing
    // ::close would overwrite errno.
    int error = file_fault(FileCall::Close);
    int closed = ::close(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return closed;
}
int rename(const char* from, const char* to) { return fails(FileCall::Rename) ? -1 : ::rename(from, to); }
int unlink(const char* path) { return fails(FileCall::Remove) ? -1 : ::unlink(path); }
int ftruncate(int fd, off_t length) { return fails(FileCall::Truncate) ? -1 : ::ftruncate(fd, length); }
int mkstemp(char* name_template) { return fails(FileCall::MakeTemp) ? -1 : ::mkstemp(name_template); }
int fchmod(int fd, mode_t mode) { return fails(FileCall::Chmod) ? -1 : ::fchmod(fd, mode); }
int fchown(int fd, uid_t owner, gid_t group) { return fails(FileCall::Chown) ? -1 : ::fchown(fd, owner, group); }
int fstat(int fd, struct stat* info) { return fails(FileCall::Stat) ? -1 : ::fstat(fd, info); }
int lstat(const char* path, struct stat* info) { return fails(FileCall::Stat) ? -1 : ::lstat(path, info); }
ssize_t readlink(const char* path, char* into, size_t size) {
    return fails(FileCall::Stat) ? -1 : ::readlink(path, into, size);
}

} // namespace file_calls
