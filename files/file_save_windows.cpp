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
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>

#include "files/file_calls.h"
#include "files/windows_names.h"

namespace calls = file_calls;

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
static BOOL move_file(const wchar_t* from, const wchar_t* to) {
    return !fails(FileCall::Rename) && ::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}
static BOOL delete_file(const wchar_t* name) { return !fails(FileCall::Remove) && ::DeleteFileW(name); }
static int change_size(int fd, long long size) {
    if (int error = file_fault(FileCall::Truncate)) return errno = error;
    return ::_chsize_s(fd, size);
}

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
    if (int error = file_fault(FileCall::Sync)) {
        errno = error;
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

// A new file `folder` + `stem` + six letters or digits, made afresh (no
// other program's file of that name is touched); its name in `made`.
// INVALID_HANDLE_VALUE with `error` set on failure.
static HANDLE make_unique(const std::wstring& stem, std::wstring& made, int& error) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned tag = unsigned(::GetTickCount64()) ^ (::GetCurrentProcessId() << 12) ^ (++counter * 2654435761u);
        wchar_t suffix[16];
        for (int i = 0; i < 6; ++i) {
            suffix[i] = L"abcdefghijklmnopqrstuvwxyz0123456789"[tag % 36];
            tag /= 36;
        }
        suffix[6] = 0;
        made = stem + suffix;
        HANDLE handle = create_file(FileCall::MakeTemp, made.c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    error = last_error();
    return INVALID_HANDLE_VALUE;
}

// Where the folder part of `target` ends.
static size_t folder_length(const std::wstring& target) {
    size_t separator = target.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

// The temporary file ".NAME.tmpXXXXXX" beside `target`.
static HANDLE make_temporary(const std::wstring& target, std::wstring& temporary, int& error) {
    size_t folder = folder_length(target);
    return make_unique(target.substr(0, folder) + L"." + target.substr(folder) + L".tmp", temporary, error);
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
        delete_file(temporary.c_str());
        return Outcome::Failed;
    }
    Outcome outcome = Outcome::Saved;
    if (!write_all(fd, data, length) || sync_file(fd) != 0) {
        error = errno;
        outcome = no_room(error) ? Outcome::NoRoom : Outcome::Failed;
    }
    if (calls::close(fd) != 0 && outcome == Outcome::Saved) {
        error = errno;
        outcome = Outcome::Failed;
    }
    if (outcome == Outcome::Saved && !move_file(temporary.c_str(), target.c_str())) {
        DWORD why = ::GetLastError();
        error = error_number(why);
        // Another program has the file open: it cannot be replaced, but it
        // may still be written.
        bool held = why == ERROR_SHARING_VIOLATION || why == ERROR_ACCESS_DENIED || why == ERROR_LOCK_VIOLATION;
        outcome = exists && held ? Outcome::HeldOpen : Outcome::Failed;
    }
    if (outcome != Outcome::Saved) delete_file(temporary.c_str());
    return outcome;
}

// ---- rewriting in place ------------------------------------------------------

static bool seek_to_start(int fd) { return ::_lseeki64(fd, 0, SEEK_SET) == 0; }

static bool read_whole(int fd, uint8_t* into, size_t size) {
    if (!seek_to_start(fd)) return false;
    size_t done = repeat_until_done(size, [&](size_t from) {
        ssize_t n = calls::read(fd, into + from, size - from);
        if (n == 0) errno = EIO; // the file became shorter while it was read
        return n;
    });
    return done == size;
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

// Writes the old contents back after a failed in-place rewrite, with the
// plain write, and flushes them. False when any step failed: the file may
// then hold part of the new contents.
static bool put_back(int fd, const uint8_t* old, size_t size) {
    return seek_to_start(fd) && write_plain(fd, old, size) && change_size(fd, static_cast<long long>(size)) == 0 &&
           flush_file(fd) == 0;
}

// Writes `data` to a file of its own named after `target` with `kind`
// ("old", "new"): ".NAME.oldXXXXXX" beside it, or, where that cannot be
// made or written, "tamsel-NAME.oldXXXXXX" in the user's temporary folder
// (GetTempPathW). Its name, in the process code page, goes to `kept`; false
// with errno set when neither place took it.
static bool keep_copy(const std::wstring& target, const wchar_t* kind, const uint8_t* data, size_t size,
                      char kept[SavePathSize]) {
    size_t folder = folder_length(target);
    wchar_t temporary_folder[MAX_PATH + 1];
    DWORD temporary_length = ::GetTempPathW(MAX_PATH + 1, temporary_folder);
    std::wstring stems[2] = {target.substr(0, folder) + L"." + target.substr(folder) + L"." + kind,
                             temporary_length
                                 ? std::wstring(temporary_folder) + L"tamsel-" + target.substr(folder) + L"." + kind
                                 : std::wstring()};
    int error = EIO;
    for (const std::wstring& stem : stems) {
        if (stem.empty()) continue;
        std::wstring made;
        HANDLE handle = make_unique(stem, made, error);
        if (handle == INVALID_HANDLE_VALUE) continue;
        int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_RDWR);
        if (fd < 0) {
            error = errno;
            ::CloseHandle(handle);
            delete_file(made.c_str());
            continue;
        }
        bool written = write_plain(fd, data, size) && flush_file(fd) == 0;
        if (!written) error = errno;
        if (calls::close(fd) != 0 && written) {
            error = errno;
            written = false;
        }
        if (written && narrow_name(made.c_str(), kept, SavePathSize)) return true;
        delete_file(made.c_str());
    }
    kept[0] = 0;
    errno = error;
    return false;
}

// Rewrites `target` itself. Before it is touched, its old contents are
// copied to a file of their own (keep_copy); they are also kept in memory
// and written back if any part of writing the new ones fails. When even
// that fails, the result is `damaged` and names the copy (and one of the
// new contents where it can be made).
static SaveResult rewrite_in_place(const std::wstring& target, const uint8_t* data, size_t length) {
    HANDLE handle = create_file(FileCall::Open, target.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return {last_error()};
    LARGE_INTEGER size;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return {EINVAL, true};
    }
    if (fails(FileCall::Stat) || !::GetFileSizeEx(handle, &size)) {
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
    SaveResult result;
    size_t old_size = size_t(size.QuadPart);
    auto* old = static_cast<uint8_t*>(std::malloc(old_size ? old_size : 1));
    if (!old) {
        result.error = ENOMEM;
    } else if (!read_whole(fd, old, old_size)) {
        result.error = errno;
    } else if (!keep_copy(target, L"old", old, old_size, result.old_kept)) {
        result.error = errno; // the file is not touched without a copy of what it holds
    } else {
        errno = 0;
        // Whether the file was changed at all: a first write that took
        // nothing leaves it as it was, with nothing to put back.
        size_t written = 0;
        bool wrote = seek_to_start(fd) && write_all(fd, data, length, &written);
        bool touched = wrote || written > 0;
        bool saved = wrote && change_size(fd, static_cast<long long>(length)) == 0 && sync_file(fd) == 0;
        if (!saved) {
            result.error = errno ? errno : EIO;
            if (touched && !put_back(fd, old, old_size)) {
                result.damaged = true;
                keep_copy(target, L"new", data, length, result.new_kept);
            }
        }
        if (!result.damaged) {
            std::wstring copy;
            if (wide_name(result.old_kept, copy)) delete_file(copy.c_str());
            result.old_kept[0] = 0;
        }
    }
    std::free(old);
    calls::close(fd);
    return result;
}

// How old a temporary file must be before it counts as left by a save that
// was killed: no save runs for that long.
constexpr ULONGLONG LeftoverAge = 60ull * 10000000ull; // in the 100 ns steps of FILETIME

// Removes the temporary files that earlier saves of `target` left when they
// were killed before their move (see files/file_save.h): ".NAME.tmp" and six
// letters or digits, plain files, more than a minute old. What cannot be
// looked at or removed stays; it never stops the save.
static void remove_leftovers(const std::wstring& target) {
    size_t folder = folder_length(target);
    std::wstring stem = L"." + target.substr(folder) + L".tmp";
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((target.substr(0, folder) + stem + L"??????").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FILETIME now_time;
    ::GetSystemTimeAsFileTime(&now_time);
    auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    do {
        std::wstring name = found.cFileName;
        if (name.size() != stem.size() + 6 || _wcsnicmp(name.c_str(), stem.c_str(), stem.size()) != 0) continue;
        if (!std::all_of(name.begin() + long(stem.size()), name.end(), [](wchar_t c) {
                return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
            }))
            continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        if (ticks(now_time) - ticks(found.ftLastWriteTime) < LeftoverAge) continue;
        delete_file((target.substr(0, folder) + name).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// ---- the decision --------------------------------------------------------------

static SaveResult save_decided(const char* path, const uint8_t* data, size_t length) {
    std::wstring target;
    if (!wide_name(path, target)) return {EINVAL};
    DWORD attributes = fails(FileCall::Stat) ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(target.c_str());
    DWORD why = attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_SUCCESS;
    int error = 0;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) remove_leftovers(target);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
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
