/*
 * Reads a plain file into the caller's buffer in one call: open, check the kind, fill the buffer,
 * then probe for more, closing the descriptor on each way out once it is open.
 */
#include "files/small_file.h"

#include <cerrno>
#include <sys/stat.h>

#include "files/file_access.h"
#include "files/file_calls.h"
#include "files/file_save.h"

SmallFileRead read_small_file(const char* path, uint8_t* into, size_t size, size_t& length) {
    length = 0;
    int fd = open_to_read(path, false);
    if (fd < 0) return errno == ENOENT ? SmallFileRead::Missing : SmallFileRead::Failed;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        // Closing may overwrite errno, which the caller reads for the reason, so it is kept across
        // the close.
        int error = errno;
        file_calls::close(fd);
        errno = error;
        return SmallFileRead::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        file_calls::close(fd);
        return SmallFileRead::NotAPlainFile;
    }
    // One byte more than fits tells a file that is too long from one that
    // fills `into` exactly.
    int failed = 0;
    uint8_t more = 0;
    length = repeat_until_done(size, [&](size_t from) {
        ssize_t n = file_calls::read(fd, into + from, size - from);
        // An interrupted read is not recorded as a failure.
        if (n < 0 && errno != EINTR) failed = errno;
        return n;
    });
    ssize_t beyond = 0;
    // Only a full buffer needs the probe. With size 100, a 100-byte file gives beyond 0 and Read;
    // one of 101 bytes gives 1 and TooLong.
    if (failed == 0 && length == size) {
        do beyond = file_calls::read(fd, &more, 1);
        while (beyond < 0 && errno == EINTR);
        if (beyond < 0) failed = errno;
    }
    file_calls::close(fd);
    if (failed != 0) {
        errno = failed;
        return SmallFileRead::Failed;
    }
    return beyond > 0 ? SmallFileRead::TooLong : SmallFileRead::Read;
}
