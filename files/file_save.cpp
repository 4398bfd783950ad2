#include "files/file_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static FileWriter writer = nullptr;

void set_file_writer(FileWriter w) { writer = w; }

bool write_all(int fd, const uint8_t* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = writer ? writer(fd, data + done, length - done) : ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool save_file_contents(const char* path, const uint8_t* data, size_t length) {
    // The temporary file goes beside the file it replaces, in the same folder,
    // so that the rename cannot cross filesystems.
    const char* slash = std::strrchr(path, '/');
    int folder_length = slash ? int(slash - path + 1) : 0;
    char temporary[4096];
    if (std::snprintf(temporary, sizeof temporary, "%.*s.%s.tmpXXXXXX", folder_length, path,
                      slash ? slash + 1 : path) >= int(sizeof temporary))
        return false;

    // The new file gets the permission bits of the file it replaces, or
    // those of a newly created file.
    mode_t mode;
    struct stat existing;
    if (::stat(path, &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return false; // a folder or device of that name is in the way
        mode = existing.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    int fd = ::mkstemp(temporary);
    if (fd < 0) return false;
    bool saved = ::fchmod(fd, mode) == 0 && write_all(fd, data, length) && ::fsync(fd) == 0;
    saved = (::close(fd) == 0) && saved;
    if (saved) saved = ::rename(temporary, path) == 0;
    if (!saved) {
        ::unlink(temporary);
        return false;
    }
    // Make the rename itself durable; a folder that cannot be synced does
    // not undo a save that has already replaced the file.
    char folder_name[4096];
    std::snprintf(folder_name, sizeof folder_name, "%.*s", folder_length, path);
    int folder = ::open(folder_length ? folder_name : ".", O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
