#include "files/file_calls.h"

#include <algorithm>
#include <cerrno>
#include <io.h>

// Whether the hook fails `call`; errno then holds its value.
static bool fails(FileCall call) {
    int error = file_fault(call);
    if (error) errno = error;
    return error != 0;
}

namespace file_calls {

ssize_t read(int fd, void* into, size_t length) {
    return fails(FileCall::Read) ? -1 : ::_read(fd, into, unsigned(std::min<size_t>(length, 1 << 30)));
}
ssize_t write(int fd, const void* data, size_t length) {
    return fails(FileCall::Write) ? -1 : ::_write(fd, data, unsigned(std::min<size_t>(length, 1 << 30)));
}
// A close that the hook fails still closes, as on the other systems.
int close(int fd) {
    int error = file_fault(FileCall::Close);
    int closed = ::_close(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return closed;
}

} // namespace file_calls
