// Windows: names ignore case in the file system itself, and a path may
// separate its folders with "\" as well as "/" and start with a drive.
#include "files/file_access.h"

#include <windows.h>

#include <cstring>
#include <fcntl.h>
#include <io.h>

#include "files/file_calls.h"
#include "files/windows_names.h"

int open_to_read(const char* name, bool) {
    // Windows has no named pipes in the file system's folders: nothing to
    // wait for.
    if (int error = file_fault(FileCall::Open)) {
        errno = error;
        return -1;
    }
    std::wstring wide;
    if (!wide_name(name, wide)) return -1;
    return ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

const char* name_in_folder(const char* file_name) {
    // The file system finds the file whatever the case; its name as it is
    // stored is kept, so that saving leaves "forest.blk" named so.
    static char found[MAX_PATH * 3];
    std::wstring wide;
    if (!wide_name(file_name, wide) || std::strpbrk(file_name, "/\\:*?")) return file_name;
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileW(wide.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return file_name;
    ::FindClose(search);
    if (!narrow_name(data.cFileName, found, sizeof found)) return file_name;
    return found;
}

bool name_taken(const char* name) {
    std::wstring wide;
    return wide_name(name, wide) && ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

const char* last_path_separator(const char* path) {
    const char* last = nullptr;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\' || (*c == ':' && c == path + 1)) last = c;
    return last;
}
