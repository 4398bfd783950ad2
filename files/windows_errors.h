// Windows: the one table from Win32 errors to errno values, so that a
// failure on Windows is said in the words the other systems use for it.
// Only the Windows twins include it.
#pragma once

#include <windows.h>

#include <cerrno>

// The errno value that stands for the Win32 error `error` (EIO for one
// without a near equivalent: the disk or the system refused). Two entries
// are choices: a file that another program holds open without sharing it
// (ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION) is EBUSY, "Device or
// resource busy", as a file in use is said on the other systems (a lock that
// is held is the lock's own EWOULDBLOCK, decided where the lock is taken);
// a write-protected disk (ERROR_WRITE_PROTECT) is EROFS, "Read-only file
// system", which names the disk where EACCES would blame the file.
inline int errno_from_windows(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
    }
}

// The errno value for the calling thread's last Win32 error.
inline int errno_from_last_error() { return errno_from_windows(::GetLastError()); }
