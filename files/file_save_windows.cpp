// Saving on Windows: the policy of files/file_save.h in Windows terms.
// - A read-only file (the attribute) is refused; a folder or device of that
//   name is in the way.
// - Otherwise the new contents go to a temporary file beside the target,
//   written in binary, flushed (FlushFileBuffers) and moved over the target
//   with MoveFileExW(REPLACE_EXISTING | WRITE_THROUGH). A folder cannot be
//   flushed on Windows: the write-through move is what makes the new name
//   durable.
// - A target that cannot be replaced (another program holds it open without
//   letting it be deleted) or a disk with no room for the temporary copy:
//   the file is rewritten in place, its old contents kept in memory and
//   written back when any step fails.
// Ctrl+C and Ctrl+Break in the console wait until the save has finished or
// been undone. Windows has no symbolic links that the programs make or
// follow by hand: the system's own reparse points are left to it.
#include "files/file_save.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>

#include "files/windows_names.h"

// The errno value that stands for a Windows error, so that the messages are
// those of the other systems.
static int error_number(DWORD error) {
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

static int last_error() { return error_number(::GetLastError()); }

static bool no_room(int error) { return error == ENOSPC; }

int flush_file(int fd) {
    auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (!::FlushFileBuffers(handle)) {
        errno = last_error();
        return -1;
    }
    return 0;
}

// ---- holding Ctrl+C while a save runs --------------------------------------

// Saves may run in two threads at once (the editor's and the recovery
// copy's writer). The console runs its handlers in a thread of their own,
// newest first: this one, put in by the first save, holds Ctrl+C and
// Ctrl+Break until no save runs, then passes them on to the handlers put in
// before it (and at last to the console's default, which ends the process).
static std::atomic<int> saves_running{0};
static std::atomic<bool> hold_installed{false};

static BOOL WINAPI hold_stop(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        while (saves_running.load() > 0) ::Sleep(5);
    return FALSE; // the next handler's
}

// ---- the temporary file and the move ---------------------------------------

enum class Outcome { Saved, Failed, NoRoom, HeldOpen };

// The temporary file ".NAME.tmpXXXXXX" beside `target`, made afresh; its
// name in `temporary`. INVALID_HANDLE_VALUE with `error` set on failure.
static HANDLE make_temporary(const std::wstring& target, std::wstring& temporary, int& error) {
    size_t separator = target.find_last_of(L"\\/:");
    size_t folder = separator == std::wstring::npos ? 0 : separator + 1;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned tag = unsigned(::GetTickCount64()) ^ (::GetCurrentProcessId() << 12) ^ (++counter * 2654435761u);
        wchar_t suffix[16];
        for (int i = 0; i < 6; ++i) {
            suffix[i] = L"abcdefghijklmnopqrstuvwxyz0123456789"[tag % 36];
            tag /= 36;
        }
        suffix[6] = 0;
        temporary = target.substr(0, folder) + L"." + target.substr(folder) + L".tmp" + suffix;
        HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    error = last_error();
    return INVALID_HANDLE_VALUE;
}

// The new contents written in full to a temporary file beside `target`,
// flushed, and moved over it (or to it). The temporary file never outlives
// this call. Any outcome but Saved leaves its errno value in `error`.
static Outcome replace_by_move(const std::wstring& target, bool exists, const uint8_t* data, size_t length,
                               int& error) {
    std::wstring temporary;
    HANDLE handle = make_temporary(target, temporary, error);
    if (handle == INVALID_HANDLE_VALUE) return no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDWR);
    if (fd < 0) {
        error = errno;
        ::CloseHandle(handle);
        ::DeleteFileW(temporary.c_str());
        return Outcome::Failed;
    }
    Outcome outcome = Outcome::Saved;
    if (!write_all(fd, data, length) || sync_file(fd) != 0) {
        error = errno;
        outcome = no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    if (::_close(fd) != 0 && outcome == Outcome::Saved) {
        error = errno;
        outcome = Outcome::Failed;
    }
    if (outcome == Outcome::Saved &&
        !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD why = ::GetLastError();
        error = error_number(why);
        // Another program has the file open: it cannot be replaced, but it
        // may still be written.
        bool held = why == ERROR_SHARING_VIOLATION || why == ERROR_ACCESS_DENIED || why == ERROR_LOCK_VIOLATION;
        outcome = exists && held ? Outcome::HeldOpen : Outcome::Failed;
    }
    if (outcome != Outcome::Saved) ::DeleteFileW(temporary.c_str());
    return outcome;
}

// ---- rewriting in place ------------------------------------------------------

static bool seek_to_start(int fd) { return ::_lseeki64(fd, 0, SEEK_SET) == 0; }

static bool read_whole(int fd, uint8_t* into, size_t size) {
    if (!seek_to_start(fd)) return false;
    size_t done = repeat_until_done(size, [&](size_t from) {
        int n = ::_read(fd, into + from, unsigned(std::min<size_t>(size - from, 1 << 30)));
        if (n == 0) errno = EIO; // the file became shorter while it was read
        return n;
    });
    return done == size;
}

// Writes the old contents back after a failed in-place rewrite, with the
// plain write.
static void put_back(int fd, const uint8_t* old, size_t size) {
    if (seek_to_start(fd))
        repeat_until_done(size, [&](size_t from) {
            return ::_write(fd, old + from, unsigned(std::min<size_t>(size - from, 1 << 30)));
        });
    ::_chsize_s(fd, static_cast<long long>(size));
    flush_file(fd);
}

// Rewrites `target` itself. The old contents are kept in memory and written
// back if any part of writing the new ones fails.
static SaveResult rewrite_in_place(const std::wstring& target, const uint8_t* data, size_t length) {
    HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {last_error()};
    LARGE_INTEGER size;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return {EINVAL, true};
    }
    if (!::GetFileSizeEx(handle, &size)) {
        int error = last_error();
        ::CloseHandle(handle);
        return {error};
    }
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDWR);
    if (fd < 0) {
        int error = errno;
        ::CloseHandle(handle);
        return {error};
    }
    int error = 0;
    size_t old_size = size_t(size.QuadPart);
    auto* old = static_cast<uint8_t*>(std::malloc(old_size ? old_size : 1));
    if (!old) {
        error = ENOMEM;
    } else if (!read_whole(fd, old, old_size)) {
        error = errno;
    } else {
        errno = 0;
        bool saved = seek_to_start(fd) && write_all(fd, data, length) &&
                     ::_chsize_s(fd, static_cast<long long>(length)) == 0 && sync_file(fd) == 0;
        if (!saved) {
            error = errno ? errno : EIO;
            put_back(fd, old, old_size);
        }
    }
    std::free(old);
    ::_close(fd);
    return {error};
}

// ---- the decision --------------------------------------------------------------

static SaveResult save_decided(const char* path, const uint8_t* data, size_t length) {
    std::wstring target;
    if (!wide_name(path, target)) return {EINVAL};
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    int error = 0;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD why = ::GetLastError();
        if (why != ERROR_FILE_NOT_FOUND) return {error_number(why)};
        if (replace_by_move(target, false, data, length, error) == Outcome::Saved) return {};
        return {error};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {EISDIR, true};
    // A write-protected file is not replaced behind its user's back, even
    // where the folder would allow it.
    if (attributes & FILE_ATTRIBUTE_READONLY) return {EACCES};
    switch (replace_by_move(target, true, data, length, error)) {
    case Outcome::Saved: return {};
    case Outcome::Failed: return {error};
    case Outcome::NoRoom:   // the file's own space needs no new room
    case Outcome::HeldOpen: // the holder still lets it be written
        break;
    }
    return rewrite_in_place(target, data, length);
}

SaveResult save_file_contents(const char* path, const uint8_t* data, size_t length) {
    ++saves_running;
    if (!hold_installed.exchange(true)) ::SetConsoleCtrlHandler(hold_stop, TRUE);
    SaveResult result = save_decided(path, data, length);
    --saves_running;
    return result;
}
