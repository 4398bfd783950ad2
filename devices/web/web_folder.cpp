// Saved files that outlive the page. The editor's current folder
// (web_folder.js) lives in memory; its files reach the browser's IndexedDB
// only when the page stores them. The file code makes a
// save durable the POSIX way, with fsync on the file and on its folder;
// here fsync is that store, so a save is in IndexedDB before the editor says
// it is saved, whatever the order of its steps. A sync that fails makes
// fsync fail, and the save with it.
//
// These definitions take the place of the C library's fsync and fdatasync,
// which under Emscripten only reach the in-memory file system.
#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "files/block_image.h"

// Writes this tab's changes of the folder through to IndexedDB, the file
// open as `fd` always; 1 once they are there, 0 when the browser refused.
EM_ASYNC_JS(int, page_persist_folder, (int fd), {
    const stream = FS.getStream(fd);
    return (await Module.folder.persist(stream ? stream.path : null)) ? 1 : 0;
});

// The page's Add compares a file's size with a block file's.
EM_JS(void, page_know_block_file_size, (int bytes), { Module.blockFileBytes = bytes; });

extern "C" int fsync(int fd) {
    if (page_persist_folder(fd)) return 0;
    errno = EIO;
    return -1;
}

extern "C" int fdatasync(int fd) { return fsync(fd); }

// Where the editor keeps its state (the recovery copies): the desktop's
// ~/.local/state, inside the stored folder here, so that it outlives the
// page as the block files do.
static constexpr const char* PageStateFolder = "/tamsel/.local/state";

// Emscripten's C library starts with a umask of 0777, so that a file created
// with the usual 0666 would get no permission bits and could not be read
// again. A process normally starts with 022; so does this one.
// The page learns the block file's size at the same time.
__attribute__((constructor)) static void start_folder() {
    umask(022);
    setenv("XDG_STATE_HOME", PageStateFolder, 1);
    page_know_block_file_size(int(BlockFileSize));
}
