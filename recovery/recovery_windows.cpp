// Windows: the copies in %LOCALAPPDATA%\Tamsel\recovery. A lock is the lock
// file opened without sharing: while the editor that opened it runs, every
// other open of the file fails (a sharing violation), and the system closes
// the handle however that editor ends.
#include "recovery/recovery_system.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "files/windows_errors.h"
#include "files/windows_names.h"

const char RecoveryPathSeparator = '\\';

namespace {

// errno for a Win32 failure: the one table every Windows twin uses.
void set_errno_from(DWORD error) { errno = errno_from_windows(error); }

// The attributes of `path`, INVALID_FILE_ATTRIBUTES when there is nothing.
DWORD attributes_of(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    std::wstring wide;
    if (!wide_name(path, wide)) return INVALID_FILE_ATTRIBUTES;
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, data)) return INVALID_FILE_ATTRIBUTES;
    return data->dwFileAttributes;
}

constexpr int64_t UnixEpochIn100ns = 116444736000000000LL; // 1970 in FILETIME's 100 ns since 1601

int64_t ns_since_1970(FILETIME time) {
    int64_t ticks = (int64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - UnixEpochIn100ns) * 100;
}

// A failure the tests injected: errno set, the call not made.
bool injected(const char* call) {
    if (int error = injected_fault(call)) {
        errno = error;
        return true;
    }
    return false;
}

// A symbolic link or junction counts as no plain file: what it names is
// never read, moved or written through it.
constexpr DWORD NotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;

} // namespace

bool find_state_folder(char folder[RecoveryPathSize], const char** missing) {
    *missing = "LOCALAPPDATA names no folder";
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !local[0]) return false;
    char narrow[RecoveryPathSize];
    if (!narrow_name(local, narrow, sizeof narrow)) return false;
    int n = std::snprintf(folder, RecoveryPathSize, "%s\\Tamsel\\recovery", narrow);
    return n > 0 && size_t(n) < RecoveryPathSize;
}

bool make_folders(const char* path) {
    if (injected("make_folders")) return false;
    char partial[RecoveryPathSize];
    size_t length = std::strlen(path);
    if (length >= RecoveryPathSize) {
        errno = ENAMETOOLONG;
        return false;
    }
    // A drive's root ("C:\") and a share's name are there or not; the
    // folders below them are made.
    size_t start = (length >= 3 && path[1] == ':') ? 3 : 1;
    for (size_t i = start; i <= length; ++i) {
        if (i < length && path[i] != '/' && path[i] != '\\') continue;
        std::memcpy(partial, path, i);
        partial[i] = 0;
        std::wstring wide;
        if (!wide_name(partial, wide)) {
            errno = EINVAL;
            return false;
        }
        // The folders inherit the user's own profile's access rights.
        if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            set_errno_from(::GetLastError());
            return false;
        }
        DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            set_errno_from(::GetLastError());
            return false;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

RecoveryLock take_lock(const char* path, bool create) {
    if (injected("take_lock")) return NoRecoveryLock;
    std::wstring wide;
    if (!wide_name(path, wide)) {
        errno = EINVAL;
        return NoRecoveryLock;
    }
    // DELETE access lets remove_locked_file delete the file through this
    // handle; no share mode at all keeps every other open out.
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                  create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A file another editor holds open is a lock that is held, the
        // lock's own EWOULDBLOCK, as flock says it on the other systems.
        DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            errno = EWOULDBLOCK;
        else
            set_errno_from(error);
        return NoRecoveryLock;
    }
    return reinterpret_cast<RecoveryLock>(handle);
}

void release_lock(RecoveryLock lock) {
    if (lock != NoRecoveryLock) ::CloseHandle(reinterpret_cast<HANDLE>(lock));
}

bool remove_locked_file(RecoveryLock lock, const char* path) {
    (void)path; // the handle names the file
    if (injected("remove_locked_file")) {
        release_lock(lock);
        return false;
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    bool removed = ::SetFileInformationByHandle(reinterpret_cast<HANDLE>(lock), FileDispositionInfo, &disposition,
                                                sizeof disposition) != 0;
    release_lock(lock);
    return removed;
}

bool remove_file(const char* path) {
    if (injected("remove_file")) return false;
    std::wstring wide;
    if (!wide_name(path, wide)) return false;
    if (::DeleteFileW(wide.c_str())) return true;
    DWORD error = ::GetLastError();
    set_errno_from(error);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool move_file(const char* from, const char* to) {
    if (injected("move_file")) return false;
    std::wstring wide_from, wide_to;
    if (!wide_name(from, wide_from) || !wide_name(to, wide_to)) {
        errno = EINVAL;
        return false;
    }
    if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    set_errno_from(::GetLastError());
    return false;
}

FileKind file_kind(const char* path) {
    if (injected("file_kind")) return FileKind::Unknown;
    WIN32_FILE_ATTRIBUTE_DATA data;
    DWORD attributes = attributes_of(path, &data);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = ::GetLastError();
        set_errno_from(error);
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileKind::Missing : FileKind::Unknown;
    }
    return (attributes & NotPlain) ? FileKind::Other : FileKind::Plain;
}

int64_t plain_file_size(const char* path) {
    if (injected("plain_file_size")) return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    DWORD attributes = attributes_of(path, &data);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & NotPlain)) return -1;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int64_t modified_ns(const char* path) {
    if (injected("modified_ns")) return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (attributes_of(path, &data) == INVALID_FILE_ATTRIBUTES) return -1;
    return ns_since_1970(data.ftLastWriteTime);
}

int64_t read_plain_file(const char* path, uint8_t* data, size_t most, bool follow_links) {
    if (injected("read_plain_file")) return -1;
    std::wstring wide;
    if (!wide_name(path, wide)) return -1;
    // Read as others write: a copy being replaced is read whole, old or new.
    // Without `follow_links` the link itself is opened, and refused below,
    // never what it names.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        set_errno_from(error);
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & NotPlain)) {
        ::CloseHandle(handle);
        errno = EINVAL;
        return -1;
    }
    size_t length = 0;
    while (length < most) {
        DWORD chunk = DWORD(most - length > (1u << 30) ? (1u << 30) : most - length), got = 0;
        if (!::ReadFile(handle, data + length, chunk, &got, nullptr)) {
            set_errno_from(::GetLastError());
            ::CloseHandle(handle);
            return -1;
        }
        if (got == 0) break;
        length += got;
    }
    ::CloseHandle(handle);
    return int64_t(length);
}

bool same_folder(const char* a, const char* b) {
    std::wstring wide_a, wide_b;
    if (!wide_name(a, wide_a) || !wide_name(b, wide_b)) return std::strcmp(a, b) == 0;
    return ::CompareStringOrdinal(wide_a.c_str(), -1, wide_b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

int64_t now_ns() {
    FILETIME now;
    ::GetSystemTimePreciseAsFileTime(&now);
    return ns_since_1970(now);
}

void utc_stamp(char* text, size_t size) {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    std::snprintf(text, size, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond);
}

long process_number() { return long(::GetCurrentProcessId()); }

struct FolderListing {
    HANDLE search = INVALID_HANDLE_VALUE;
    bool first = false; // the entry of FindFirstFileW is not yet given
    WIN32_FIND_DATAW entry;
    char name[MAX_PATH * 3];
};

FolderListing* open_listing(const char* folder) {
    static FolderListing listings[4]; // the most a search has open at once
    FolderListing* listing = nullptr;
    for (FolderListing& free_one : listings)
        if (free_one.search == INVALID_HANDLE_VALUE) {
            listing = &free_one;
            break;
        }
    std::wstring pattern;
    if (!listing) {
        errno = EMFILE;
        return nullptr;
    }
    if (!wide_name(folder, pattern)) {
        errno = EINVAL;
        return nullptr;
    }
    pattern += L"\\*";
    listing->search = ::FindFirstFileW(pattern.c_str(), &listing->entry);
    if (listing->search == INVALID_HANDLE_VALUE) {
        set_errno_from(::GetLastError());
        return nullptr;
    }
    listing->first = true;
    return listing;
}

const char* next_name(FolderListing* listing) {
    for (;;) {
        if (!listing->first && !::FindNextFileW(listing->search, &listing->entry)) return nullptr;
        listing->first = false;
        const wchar_t* name = listing->entry.cFileName;
        if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
        if (narrow_name(name, listing->name, sizeof listing->name)) return listing->name;
    }
}

void close_listing(FolderListing* listing) {
    ::FindClose(listing->search);
    listing->search = INVALID_HANDLE_VALUE;
}

bool current_folder(char* folder, size_t size) {
    wchar_t wide[MAX_PATH * 4];
    DWORD length = ::GetCurrentDirectoryW(DWORD(sizeof wide / sizeof wide[0]), wide);
    if (length == 0 || length >= sizeof wide / sizeof wide[0]) {
        errno = length == 0 ? EIO : ENAMETOOLONG;
        return false;
    }
    if (!narrow_name(wide, folder, size)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}
