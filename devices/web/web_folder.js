// The editor's current folder in the browser's own storage. The folder
// /tamsel (and the folders inside it, such as the editor's state with its
// recovery copies) lives in memory (where the program reads and writes it)
// and in IndexedDB (the database "/tamsel", store FILE_DATA, one record per
// file path, as Emscripten's IDBFS keeps it). The page may be open in several tabs at
// once, each with its own copy in memory, so the two are kept apart file by
// file, never by writing one whole folder over the other:
// - persist() stores the files this tab wrote since it last looked, and
//   removes from storage only the files this tab removed;
// - refresh() brings in the files other tabs stored or removed since.
// Each tab tells the others through a BroadcastChannel when it has stored
// something; the program refreshes before a prompt's Enter, so LOAD FILE
// reads what is stored now. Runs inside tamsel.js, before the program; the
// page reaches it as Module.folder.
Module.folder = (() => {
  const path = "/tamsel";
  // The recovery copies that the user did not take back, in the editor's
  // own state folder (Module.folder.statePath: XDG_STATE_HOME, which
  // web_folder.cpp sets inside this folder and tells here).
  const declinedPath = () => Module.folder.statePath + "/tamsel/recovery/declined";
  const storeName = "FILE_DATA";
  // Each file's modification time as last stored or read, by full path:
  // what this tab knows to be in storage.
  const known = new Map();
  // Stores and refreshes run one after the other.
  let queue = Promise.resolve(true);
  const channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("tamsel-folder") : null;

  const changed = () => {
    if (Module.onFolderChange) Module.onFolderChange();
  };

  // The connection to the database, opened at the first store or read and
  // kept. The browser may close it under the page: Chromium does when its
  // disk is full, and another tab's upgrade asks for it (versionchange).
  // A closed connection never stores again, so it is dropped then, and
  // after any failure, and the next store opens a new one.
  // Opened here rather than through IDBFS.getDB, which keeps a connection
  // for good and loses the error of a failed open; in IDBFS's own layout.
  let connection = null;
  // Chromium, reopened on a full disk after a failed write, was seen to
  // replace the site's database by an empty one (the upgrade from version
  // 0 then comes again): this tab then stores again every file it holds,
  // which are all the files it read at start and since, and its own.
  let openedBefore = false;
  const forget = (db) => {
    if (connection === db) connection = null;
    try {
      db.close();
    } catch (ignored) {}
  };
  const database = () =>
    new Promise((resolve, reject) => {
      if (connection) {
        resolve(connection);
        return;
      }
      const opening = indexedDB.open(path, IDBFS.DB_VERSION);
      let replaced = false;
      opening.onupgradeneeded = (e) => {
        replaced = e.oldVersion === 0 && openedBefore;
        const db = opening.result;
        const files = db.objectStoreNames.contains(storeName) ? opening.transaction.objectStore(storeName)
                                                               : db.createObjectStore(storeName);
        if (!files.indexNames.contains("timestamp")) files.createIndex("timestamp", "timestamp", {unique: false});
      };
      opening.onsuccess = () => {
        const db = opening.result;
        connection = db;
        openedBefore = true;
        if (replaced) {
          console.warn("The folder in IndexedDB was found empty (the browser replaced the database): " +
                       "this tab stores its files again");
          known.clear();
        }
        db.onclose = () => forget(db);
        db.onversionchange = () => forget(db);
        resolve(db);
      };
      opening.onerror = (e) => {
        e.preventDefault();
        reject(opening.error);
      };
    });
  // A transaction on the kept connection, or on a new one when the kept one
  // turns out to be closed already (InvalidStateError: its close event has
  // not come yet).
  const transact = async (mode) => {
    let db = await database();
    try {
      return db.transaction([storeName], mode);
    } catch (error) {
      if (error.name !== "InvalidStateError") throw error;
      forget(db);
      db = await database();
      return db.transaction([storeName], mode);
    }
  };

  const request = (r) =>
    new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = (e) => {
        e.preventDefault();
        reject(r.error);
      };
    });

  const done = (transaction) =>
    new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve(true);
      transaction.onabort = transaction.onerror = () => reject(transaction.error);
    });

  // The files in memory, those of the folders inside it as well (the
  // editor's recovery copies are kept in one): full path -> modification
  // time (ms).
  const localFiles = () => {
    const files = new Map();
    const walk = (folder) => {
      for (const name of FS.readdir(folder)) {
        if (name === "." || name === "..") continue;
        const full = folder + "/" + name;
        const info = FS.stat(full);
        if (FS.isFile(info.mode)) files.set(full, info.mtime.getTime());
        else if (FS.isDir(info.mode)) walk(full);
      }
    };
    walk(path);
    return files;
  };

  // Storage that the browser may clear when it runs short of space, unless
  // the page asks to keep it. Asked once, at the first file written: then
  // the user has just done something that wants keeping (some browsers ask
  // the user).
  let keepAsked = false;
  const askToKeep = () => {
    if (keepAsked || !navigator.storage || !navigator.storage.persist) return;
    keepAsked = true;
    navigator.storage.persist().catch(() => {});
  };

  // This tab's changes into storage: the files written here since they were
  // last stored or read (and `force`, a file just synced), and the removal
  // of the files removed here. A file another tab stored is never touched.
  const store = async (force) => {
    const local = localFiles();
    const transaction = await transact("readwrite");
    const files = transaction.objectStore(storeName);
    const stored = new Map();
    // (No destructuring here: Emscripten's minifier mangles it.)
    for (const full of local.keys()) {
      const time = local.get(full);
      if (known.get(full) === time && full !== force) continue;
      const info = FS.stat(full);
      files.put({timestamp: info.mtime, mode: info.mode, contents: FS.readFile(full)}, full);
      stored.set(full, time);
    }
    const removed = [...known.keys()].filter((full) => !local.has(full));
    for (const full of removed) files.delete(full);
    await done(transaction);
    for (const full of stored.keys()) known.set(full, stored.get(full));
    for (const full of removed) known.delete(full);
    return stored.size + removed.length > 0;
  };

  // Other tabs' changes into memory: files stored with another time than
  // this tab knows are read in; files this tab knew that are no longer
  // stored (another tab removed them) are removed here, unless this tab has
  // written them since. Files of this tab not yet stored are left alone.
  const load = async () => {
    const transaction = await transact("readonly");
    const files = transaction.objectStore(storeName);
    const keys = await request(files.getAllKeys());
    const local = localFiles();
    let any = false;
    const prefix = path + "/";
    const present = new Set();
    for (const full of keys) {
      if (!full.startsWith(prefix)) continue;
      present.add(full);
      const entry = await request(files.get(full));
      if (!entry || !entry.contents || !FS.isFile(entry.mode)) continue;
      const time = entry.timestamp.getTime();
      if (known.get(full) === time) continue;
      FS.mkdirTree(full.slice(0, full.lastIndexOf("/")));
      FS.writeFile(full, entry.contents);
      FS.utime(full, time, time);
      known.set(full, time);
      any = true;
    }
    for (const full of [...known.keys()]) {
      if (present.has(full)) continue;
      if (local.get(full) === known.get(full)) {
        FS.unlink(full);
        any = true;
      }
      known.delete(full);
    }
    return any;
  };

  // A save writes the new contents to ".NAME.tmpXXXXXX" beside the file
  // (the recovery copy to ".ID.BLK.tmpXXXXXX") and stores it before the
  // rename; a tab closed or killed in between, or a store refused after
  // the rename, leaves that file in storage. Such files are this program's
  // own and nobody reads them: those older than LeftoverMs (no save of
  // another tab is still at them) are removed, in memory and then in
  // storage. Returns whether there were any.
  const LeftoverMs = 60000;
  const leftover = /^\..+\.tmp[0-9A-Za-z]{6}$/;
  const removeLeftovers = () => {
    const before = Date.now() - LeftoverMs;
    let any = false;
    for (const full of localFiles().keys()) {
      const name = full.slice(full.lastIndexOf("/") + 1);
      if (!leftover.test(name) || FS.stat(full).mtime.getTime() >= before) continue;
      FS.unlink(full);
      any = true;
    }
    return any;
  };

  const enqueue = (work) => {
    queue = queue.then(work).catch((error) => {
      console.warn("The folder in IndexedDB: " + error);
      if (connection) forget(connection);
      return false;
    });
    return queue;
  };

  // After a store that failed, this tab's unstored changes (the recovery
  // copy of the work among them: its writes do not wait for the store) are
  // tried again every RetryMs until a store succeeds, even while the user
  // does nothing. The page is told of the failure (the error) and of the
  // next success (null) through Module.onStoreProblem.
  const RetryMs = 2000;
  let failure = null, retry = null;
  const storeOutcome = (error) => {
    if (error) {
      if (!retry) retry = setTimeout(() => {
        retry = null;
        persist();
      }, RetryMs);
    }
    // Each failure is told (it may be another, or the first read may have
    // succeeded since); a success only after a failure.
    if (!error && !failure) return;
    failure = error;
    if (Module.onStoreProblem) Module.onStoreProblem(error);
  };

  // A tab whose first read failed (a full disk may refuse even that) knows
  // nothing of the stored files: it reads them before it stores anything,
  // so that its list, LOAD FILE and the removals of other tabs start from
  // what is stored, and the page's notice goes only once they are read.
  const readFirst = async () => {
    if (Module.folder.loaded) return;
    await load();
    Module.folder.loaded = true;
    removeLeftovers();
  };

  const persist = (force) =>
    enqueue(async () => {
      let any;
      try {
        await readFirst();
        any = await store(force);
      } catch (error) {
        storeOutcome(error || new Error("unknown error"));
        throw error;
      }
      storeOutcome(null);
      if (any && channel) channel.postMessage("stored");
      changed();
      askToKeep();
      return true;
    });

  const refresh = () =>
    enqueue(async () => {
      if (!Module.folder.loaded) {
        await readFirst();
        changed();
      } else if (await load()) {
        changed();
      }
      return true;
    });

  if (channel) channel.onmessage = refresh;

  // Removals and renames that no fsync follows (the editor removes its
  // recovery copy once the work is saved, moves a declined one aside) are
  // stored as well, as soon as the program waits again.
  let storeSoon = false;
  const changedWithoutSync = () => {
    if (storeSoon) return;
    storeSoon = true;
    setTimeout(() => {
      storeSoon = false;
      persist();
    }, 0);
  };

  // flock on a file of the folder, as the browser's Web Locks: a lock is
  // the tab's until the file is closed (or unlocked) or the tab goes, so
  // the recovery copy of an editor that still runs in another tab is never
  // taken for one left behind. Lock name: the file's path. fd -> release.
  const held = new Map();
  const unlock = (fd) => {
    const release = held.get(fd);
    held.delete(fd);
    if (release) release();
  };
  const LockShared = 1, LockNoWait = 4, LockRelease = 8;
  // 1: locked; 0: another holds it (only without waiting); -1: no such
  // file open; -2: this browser has no Web Locks.
  const lock = async (fd, operation) => {
    const stream = FS.getStream(fd);
    if (!stream) return -1;
    if (operation & LockRelease) {
      unlock(fd);
      return 1;
    }
    if (!navigator.locks || !navigator.locks.request) return -2;
    unlock(fd); // a new kind of lock replaces the one held through this fd
    const options = {mode: operation & LockShared ? "shared" : "exclusive", ifAvailable: !!(operation & LockNoWait)};
    return await new Promise((resolve) => {
      navigator.locks
        .request("tamsel-flock:" + stream.path, options, (granted) => {
          if (!granted) {
            resolve(0);
            return null;
          }
          resolve(1);
          return new Promise((release) => held.set(fd, release));
        })
        .catch(() => resolve(-2));
    });
  };

  return {
    path,
    statePath: path + "/.local/state",
    // False when the files could not be read from IndexedDB at start.
    loaded: true,
    persist,
    refresh,
    lock,
    unlock,
    changedWithoutSync,

    // The first read, before the program starts; then the leftovers of
    // editors killed half way through a save (below) are removed.
    open: () =>
      enqueue(async () => {
        try {
          await load();
        } catch (error) {
          Module.folder.loaded = false;
          storeOutcome(error);
          throw error;
        }
        if (removeLeftovers()) {
          try {
            await store();
          } catch (error) {
            console.warn("The folder in IndexedDB: leftovers not removed: " + error);
          }
        }
        return true;
      }).then((ok) => {
        if (!ok) Module.folder.loaded = false;
      }),

    // The block files and their boards (names ending in .BLK, .BRD) of the
    // folder itself, not of the folders inside it, as {name, size}, by name
    // (so NAME.BRD comes right after NAME.BLK).
    list: () => {
      const files = [];
      for (const name of FS.readdir(path)) {
        if (!/\.(?:BLK|BRD)$/i.test(name)) continue;
        const info = FS.stat(path + "/" + name);
        if (FS.isFile(info.mode)) files.push({name, size: info.size});
      }
      return files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    },

    // The declined recovery copies, newest first, as {id, name (the
    // FileField's name then, or ""), time (ms since 1970), size}.
    declined: () => {
      let names = [];
      try {
        names = FS.readdir(declinedPath());
      } catch (error) {
        return [];
      }
      const copies = [];
      for (const file of names) {
        const match = /^([0-9A-Za-z-]+)\.BLK$/.exec(file);
        if (!match) continue;
        const copy = {id: match[1], name: "", time: 0, size: FS.stat(declinedPath() + "/" + file).size};
        try {
          const info = new TextDecoder().decode(FS.readFile(declinedPath() + "/" + copy.id + ".info"));
          const name = /^name=(.*)$/m.exec(info), time = /^time=([0-9]+)/m.exec(info);
          if (name) copy.name = decodeURIComponent(name[1]);
          if (time) copy.time = Number(time[1]) * 1000;
        } catch (error) {}
        copies.push(copy);
      }
      return copies.sort((a, b) => b.time - a.time);
    },

    readDeclined: (id) => FS.readFile(declinedPath() + "/" + id + ".BLK"),

    // This tab's recovery copy as it is in memory (its editor holds the
    // lock of ID.lock beside ID.BLK), or null when there is none: the
    // unsaved work, for a Download while the browser stores nothing.
    ownCopy: () => {
      let newest = null;
      for (const fd of held.keys()) {
        const stream = FS.getStream(fd);
        if (!stream || !/\.lock$/.test(stream.path)) continue;
        const copy = stream.path.slice(0, -".lock".length) + ".BLK";
        try {
          const time = FS.stat(copy).mtime.getTime();
          if (!newest || time > newest.time) newest = {path: copy, time};
        } catch (error) {}
      }
      return newest ? FS.readFile(newest.path) : null;
    },

    exists: (name) => {
      try {
        return FS.isFile(FS.stat(path + "/" + name).mode);
      } catch (error) {
        return false;
      }
    },

    read: (name) => FS.readFile(path + "/" + name),

    // Copies `bytes` in as `name` (written beside it first, then renamed, so
    // that an earlier file of that name is never half replaced) and stores
    // it; resolves true once it is in IndexedDB.
    add: (name, bytes) => {
      const temporary = path + "/." + name + ".adding";
      try {
        FS.writeFile(temporary, bytes);
        FS.rename(temporary, path + "/" + name);
      } catch (error) {
        try {
          FS.unlink(temporary);
        } catch (ignored) {}
        return Promise.resolve(false);
      }
      return persist();
    },

    // Removes `name` from this tab and from storage; resolves true once it
    // is gone from IndexedDB.
    remove: (name) => {
      try {
        FS.unlink(path + "/" + name);
      } catch (error) {
        return Promise.resolve(false);
      }
      return persist();
    },
  };
})();

Module.preRun = [].concat(Module.preRun || [], () => {
  const folder = Module.folder;
  // Closing a file ends its lock, as on the desktop; a removal or a rename
  // is stored soon.
  const close = FS.close, unlink = FS.unlink, rename = FS.rename;
  FS.close = (stream) => {
    folder.unlock(stream.fd);
    return close(stream);
  };
  FS.unlink = (path) => {
    const result = unlink(path);
    folder.changedWithoutSync();
    return result;
  };
  FS.rename = (from, to) => {
    const result = rename(from, to);
    folder.changedWithoutSync();
    return result;
  };
  FS.mkdir(folder.path);
  FS.chdir(folder.path);
  addRunDependency("tamsel-folder");
  folder.open().then(() => removeRunDependency("tamsel-folder"));
});
