// Saved files that outlive the page. The editor's current folder is an
// IDBFS mount (web_folder.js): its files live in memory and reach the
// browser's IndexedDB only when the mount is synced. The file code makes a
// save durable the POSIX way, with fsync on the file and on its folder;
// here fsync is that sync, so a save is in IndexedDB before the editor says
// it is saved, whatever the order of its steps. A sync that fails makes
// fsync fail, and the save with it.
//
// These definitions take the place of the C library's fsync and fdatasync,
// which under Emscripten only reach the in-memory file system.
// The JavaScript inside EM_JS is not C++: clang-format would break it.
// clang-format off
#include <emscripten.h>

#include <cerrno>
#include <sys/stat.h>

// Writes every change of the folder through to IndexedDB; 1 once it is
// there, 0 when the browser refused.
EM_ASYNC_JS(int, page_persist_folder, (), {
    return await Module.folder.persist();
});

extern "C" int fsync(int) {
    if (page_persist_folder())
        return 0;
    errno = EIO;
    return -1;
}

extern "C" int fdatasync(int fd) { return fsync(fd); }

// Emscripten's C library starts with a umask of 0777, so that a file created
// with the usual 0666 would get no permission bits and could not be read
// again. A process normally starts with 022; so does this one.
__attribute__((constructor)) static void set_usual_umask() { umask(022); }
