// The parts of saving that every system shares: the writes and syncs that
// tests can replace (besides failing any call through files/file_calls.h). The policy itself is the system's own:
// file_save_posix.cpp or file_save_windows.cpp.
#include "files/file_save.h"

#include <cerrno>

#include "files/file_calls.h"

static FileWriter writer = nullptr;
static FileSyncer syncer = nullptr;

void set_file_writer(FileWriter w) { writer = w; }
void set_file_syncer(FileSyncer s) { syncer = s; }

bool write_all(int fd, const uint8_t* data, size_t length, size_t* written) {
    size_t done = repeat_until_done(length, [&](size_t from) {
        ssize_t n = writer ? writer(fd, data + from, length - from) : file_calls::write(fd, data + from, length - from);
        if (n == 0) errno = EIO;
        return n;
    });
    if (written) *written = done;
    return done == length;
}

int sync_file(int fd) { return syncer ? syncer(fd) : flush_file(fd); }
