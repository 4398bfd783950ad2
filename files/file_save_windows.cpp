// Saving on Windows: the primitives of files/file_save_system.h in Win32
// calls, and what Windows decides for itself:
// - a read-only file (the attribute) is refused; a folder of that name is in
//   the way; a name that is no file on a disk (a device) is found as it is
//   opened;
// - the temporary file is written in binary, flushed (FlushFileBuffers) and
//   moved over the target with MoveFileExW(REPLACE_EXISTING | WRITE_THROUGH).
//   A folder cannot be flushed on Windows: the write-through move is what
//   makes the new name durable;
// - a target that cannot be replaced because another program holds it open
//   is rewritten in place instead;
// - Ctrl+C and Ctrl+Break in the console wait until no save runs.
// Windows has no symbolic links that the programs make or follow by hand:
// the system's own reparse points are left to it.
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>

#include "files/file_calls.h"
#include "files/file_save.h"
#include "files/file_save_system.h"
#include "files/windows_errors.h"
#include "files/windows_names.h"

using save_system::PathSize;

// Whether the hook of files/file_calls.h fails `call`: the Win32 call is
// then not made, and GetLastError says what the hook's errno value stands
// for (an unknown one is taken as a disk error).
static bool fails(FileCall call) {
    int error = file_fault(call);
    if (!error) return false;
    ::SetLastError(error == ENOSPC ? ERROR_DISK_FULL : error == EACCES ? ERROR_ACCESS_DENIED : ERROR_IO_DEVICE);
    return true;
}

static HANDLE create_file(FileCall call, const wchar_t* name, DWORD access, DWORD share, DWORD disposition) {
    if (fails(call)) return INVALID_HANDLE_VALUE;
    return ::CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
static BOOL delete_file(const wchar_t* name) { return !fails(FileCall::Remove) && ::DeleteFileW(name); }

// The descriptor of the C library for `handle`, which it then owns; -1 with
// the handle closed when it takes none.
static int descriptor_for(HANDLE handle) {
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDWR);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

int flush_file(int fd) {
    auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (int error = file_fault(FileCall::Sync)) {
        errno = error;
        return -1;
    }
    if (!::FlushFileBuffers(handle)) {
        errno = errno_from_last_error();
        return -1;
    }
    return 0;
}

namespace save_system {

bool find_target(const char* path, SaveTarget& target, int& error) {
    std::wstring wide;
    error = std::strlen(path) >= sizeof target.path ? ENAMETOOLONG : EINVAL;
    if (error == ENAMETOOLONG || !wide_name(path, wide)) return false;
    std::strcpy(target.path, path);
    DWORD attributes = fails(FileCall::Stat) ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD why = ::GetLastError();
        error = errno_from_windows(why);
        target.kind = TargetKind::Missing;
        return why == ERROR_FILE_NOT_FOUND;
    }
    target.kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? TargetKind::Folder : TargetKind::Plain;
    target.attributes = attributes;
    return true;
}

// A write-protected file is refused; every other one may be moved over.
bool may_replace(SaveTarget& target, int& error) {
    error = EACCES;
    return !(target.attributes & FILE_ATTRIBUTE_READONLY);
}

int make_unique_file(const char* stem, char made[PathSize], int& error) {
    std::wstring wide_stem;
    if (!wide_name(stem, wide_stem)) {
        error = EINVAL;
        return -1;
    }
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned tag = unsigned(::GetTickCount64()) ^ (::GetCurrentProcessId() << 12) ^ (++counter * 2654435761u);
        wchar_t suffix[7];
        for (int i = 0; i < 6; ++i) {
            suffix[i] = L"abcdefghijklmnopqrstuvwxyz0123456789"[tag % 36];
            tag /= 36;
        }
        suffix[6] = 0;
        std::wstring name = wide_stem + suffix;
        HANDLE handle = create_file(FileCall::MakeTemp, name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            break;
        }
        int fd = descriptor_for(handle);
        if (fd < 0 || !narrow_name(name.c_str(), made, PathSize)) {
            error = fd < 0 ? errno : ENAMETOOLONG;
            if (fd >= 0) ::_close(fd);
            delete_file(name.c_str());
            return -1;
        }
        return fd;
    }
    error = errno_from_last_error();
    return -1;
}

Outcome give_details(int, const SaveTarget&, int&) { return Outcome::Saved; }

Outcome move_into_place(const char* temporary, const SaveTarget& target, int& error) {
    std::wstring from, to;
    if (!wide_name(temporary, from) || !wide_name(target.path, to)) {
        error = EINVAL;
        return Outcome::Failed;
    }
    if (!fails(FileCall::Rename) &&
        ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Outcome::Saved;
    DWORD why = ::GetLastError();
    error = errno_from_windows(why);
    // Another program has the file open: it cannot be replaced, but it may
    // still be written.
    bool held = why == ERROR_SHARING_VIOLATION || why == ERROR_ACCESS_DENIED || why == ERROR_LOCK_VIOLATION;
    return target.kind == TargetKind::Plain && held ? Outcome::HeldOpen : Outcome::Failed;
}

// The write-through move made the name durable.
bool sync_folder_of(const char*, int&, int (*)(int)) { return true; }

bool remove_file(const char* path) {
    std::wstring wide;
    if (!wide_name(path, wide)) {
        errno = EINVAL;
        return false;
    }
    if (delete_file(wide.c_str())) return true;
    errno = errno_from_last_error();
    return false;
}

int open_in_place(const SaveTarget& target, int& fd, size_t& size, bool& not_plain) {
    not_plain = false;
    std::wstring wide;
    if (!wide_name(target.path, wide)) return EINVAL;
    HANDLE handle = create_file(FileCall::Open, wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return errno_from_last_error();
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        not_plain = true;
        return EINVAL;
    }
    LARGE_INTEGER length;
    if (fails(FileCall::Stat) || !::GetFileSizeEx(handle, &length)) {
        int error = errno_from_last_error();
        ::CloseHandle(handle);
        return error;
    }
    fd = descriptor_for(handle);
    if (fd < 0) return errno;
    size = size_t(length.QuadPart);
    return 0;
}

bool seek_to_start(int fd) { return ::_lseeki64(fd, 0, SEEK_SET) == 0; }

// The C library has no pread or pwrite: a seek, then the read or write.
ssize_t read_at(int fd, void* into, size_t length, size_t at) {
    if (::_lseeki64(fd, static_cast<long long>(at), SEEK_SET) < 0) return -1;
    return file_calls::read(fd, into, length);
}
ssize_t write_at(int fd, const void* data, size_t length, size_t at) {
    if (::_lseeki64(fd, static_cast<long long>(at), SEEK_SET) < 0) return -1;
    return file_calls::write(fd, data, length);
}

int set_file_size(int fd, size_t size) {
    int error = file_fault(FileCall::Truncate);
    if (!error) error = ::_chsize_s(fd, static_cast<long long>(size));
    if (!error) return 0;
    errno = error;
    return -1;
}

// The user's temporary folder (GetTempPathW), which ends in a separator.
bool temporary_folder(char folder[PathSize]) {
    wchar_t wide[MAX_PATH + 1];
    return ::GetTempPathW(MAX_PATH + 1, wide) != 0 && narrow_name(wide, folder, PathSize);
}

void list_folder(const char* folder, const std::function<void(const char* name)>& each) {
    std::wstring pattern;
    if (!wide_name(folder, pattern)) return;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((pattern + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        char name[PathSize];
        if (narrow_name(found.cFileName, name, sizeof name)) each(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool is_old_plain_file(const char* path, int seconds) {
    std::wstring wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!wide_name(path, wide) || fails(FileCall::Stat) ||
        !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return false;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return ticks(now) - ticks(data.ftLastWriteTime) >= ULONGLONG(seconds) * 10000000ull; // 100 ns steps
}

// The file system ignores case.
bool name_starts_with(const char* name, const char* stem) {
    std::wstring wide_name_, wide_stem;
    if (!wide_name(name, wide_name_) || !wide_name(stem, wide_stem)) return false;
    return _wcsnicmp(wide_name_.c_str(), wide_stem.c_str(), wide_stem.size()) == 0;
}

// The console runs its handlers in a thread of their own, newest first:
// this one, put in by the first save, holds Ctrl+C and Ctrl+Break until no
// save runs, then passes them on to the handlers put in before it (and at
// last to the console's default, which ends the process).
static std::atomic<int> saves_running{0};
static std::atomic<bool> hold_installed{false};

static BOOL WINAPI hold_stop(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        while (saves_running.load() > 0) ::Sleep(5);
    return FALSE; // the next handler's
}

void hold_stops() {
    ++saves_running;
    if (!hold_installed.exchange(true)) ::SetConsoleCtrlHandler(hold_stop, TRUE);
}

void release_stops() { --saves_running; }

} // namespace save_system
