/*
 * Opens files to read and matches typed names against the current folder with POSIX calls. Only
 * opening goes through the failure hook; the name lookups call the system directly.
 */
#include "files/file_access.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "files/file_calls.h"

int open_to_read(const char* name, bool pipe_may_wait) {
    return file_calls::open(name, O_RDONLY | O_CLOEXEC | (pipe_may_wait ? 0 : O_NONBLOCK));
}

static bool same_ignoring_case(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // Equal only if both ended together: "A.BLK" does not match "a.blk2".
    return *a == *b;
}

const char* name_in_folder(const char* file_name) {
    static char found[256];
    struct stat info;
    // Only a name that is surely missing is searched for; any other error leaves it as typed.
    if (::lstat(file_name, &info) == 0 || errno != ENOENT) return file_name;
    DIR* folder = ::opendir(".");
    if (!folder) return file_name;
    bool any = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (!same_ignoring_case(entry->d_name, file_name)) continue;
        // readdir promises no order, so the smallest match is kept: "FOREST.blk" wins over
        // "forest.blk".
        if (any && std::strcmp(entry->d_name, found) >= 0) continue;
        std::snprintf(found, sizeof found, "%s", entry->d_name);
        any = true;
    }
    ::closedir(folder);
    return any ? found : file_name;
}

bool name_taken(const char* name) {
    struct stat info;
    return ::lstat(name, &info) == 0;
}

const char* last_path_separator(const char* path) { return std::strrchr(path, '/'); }
