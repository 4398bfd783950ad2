// Saved files that outlive the page, and the locks of the editor's lock files. The editor's current folder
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
#include <sys/file.h>
#include <sys/stat.h>

#include "files/block_image.h"

// Writes this tab's changes of the folder through to IndexedDB, the file
// open as `fd` always; 1 once they are there, 0 when the browser refused.
EM_ASYNC_JS(int, page_persist_folder, (int fd), {
    const stream = FS.getStream(fd);
    return (await Module.folder.persist(stream ? stream.path : null)) ? 1 : 0;
});

// A file of the editor's own state (PageStateFolder: the recovery copy,
// written while the user paints): its store is queued and the call returns
// at once, so that painting never waits for IndexedDB. The file is whole in
// memory by then, and each store writes whole files in one transaction, so
// what is stored is never torn; it is there a moment later.
EM_JS(int, page_persist_state_soon, (int fd), {
    const stream = FS.getStream(fd);
    if (!stream || !stream.path.startsWith(Module.folder.statePath + "/")) return 0;
    Module.folder.persist(stream.path);
    return 1;
});

// flock through the page's Web Locks (Module.folder.lock): 1 locked, 0
// held by another, -1 not an open file, -2 no Web Locks in this browser.
EM_ASYNC_JS(int, page_lock_file, (int fd, int operation), { return await Module.folder.lock(fd, operation); });

// The page's Add compares a file's size with a block file's.
EM_JS(void, page_know_block_file_size, (int bytes), { Module.blockFileBytes = bytes; });
// The page lists the declined recovery copies from the state folder.
EM_JS(void, page_know_state_folder, (const char* path), { Module.folder.statePath = UTF8ToString(path); });

extern "C" int fsync(int fd) {
    if (page_persist_state_soon(fd) || page_persist_folder(fd)) return 0;
    errno = EIO;
    return -1;
}

extern "C" int fdatasync(int fd) { return fsync(fd); }

// Under Emscripten flock is not there (every call fails), while the editor
// holds a lock for as long as it runs and takes the locks of editors that
// have ended (the recovery copies). In the page the tabs are the editors
// that run at once: the lock is the browser's Web Lock of the file's path,
// held by the tab until the file is closed or unlocked, or the tab goes.
static_assert(LOCK_SH == 1 && LOCK_NB == 4 && LOCK_UN == 8, "the bits web_folder.js reads");

extern "C" int flock(int fd, int operation) {
    switch (page_lock_file(fd, operation)) {
    case 1: return 0;
    case 0: errno = EWOULDBLOCK; return -1;
    case -1: errno = EBADF; return -1;
    default: errno = ENOLCK; return -1;
    }
}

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
    page_know_state_folder(PageStateFolder);
    page_know_block_file_size(int(BlockFileSize));
}
