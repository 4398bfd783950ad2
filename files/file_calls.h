// The file calls that saving and loading make, each through one place, so
// that a test can fail any of them at the Nth call (the way SQLite tests its
// own I/O): a failure hook sees every call with its kind and may fail it
// with an errno value before it is made. The calls are the system's own:
// file_calls_posix.cpp and file_calls_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

enum class FileCall : uint8_t {
    Open,     // open; CreateFileW of an existing file or a new one
    Read,     // read, pread; _read
    Write,    // write, pwrite; _write
    Sync,     // fsync of a file or a folder; FlushFileBuffers
    Close,    // close; _close
    Rename,   // rename; MoveFileExW
    Remove,   // unlink; DeleteFileW
    Truncate, // ftruncate; _chsize_s
    MakeTemp, // mkstemp; CreateFileW(CREATE_NEW) of a temporary name
    Chmod,    // fchmod
    Chown,    // fchown
    Stat,     // lstat, fstat, readlink; GetFileAttributesW, GetFileSizeEx
    Count
};

// The call's name as a test reports it ("write").
const char* file_call_name(FileCall call);

// Asked before every call: 0 lets it be made, an errno value fails it with
// that value (the call then returns its failure, -1 or false, with errno
// set). nullptr: no call fails.
using FileFault = int (*)(FileCall call);
void set_file_fault(FileFault fault);

// What the hook says for `call` (0 when there is none). The system's
// wrappers ask it; nothing else needs to.
int file_fault(FileCall call);

// The calls, each asking the hook first. Those of every system:
namespace file_calls {
ssize_t read(int fd, void* into, size_t length);
ssize_t write(int fd, const void* data, size_t length);
int close(int fd);
} // namespace file_calls

// The POSIX ones (the Windows twin wraps its own calls in
// file_save_windows.cpp and file_calls_windows.cpp the same way).
#ifndef _WIN32
struct stat;
namespace file_calls {
int open(const char* path, int flags, mode_t mode = 0);
ssize_t pread(int fd, void* into, size_t length, off_t at);
ssize_t pwrite(int fd, const void* data, size_t length, off_t at);
int fsync(int fd);
int rename(const char* from, const char* to);
int unlink(const char* path);
int ftruncate(int fd, off_t length);
int mkstemp(char* name_template);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t owner, gid_t group);
int fstat(int fd, struct stat* info);
int lstat(const char* path, struct stat* info);
ssize_t readlink(const char* path, char* into, size_t size);
} // namespace file_calls
#endif
