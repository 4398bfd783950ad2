// The editor's current folder in the browser's own storage: an IDBFS mount,
// filled from IndexedDB before the program starts and written back to it by
// persist() (the program's fsync, and the page's Add). Runs inside tamsel.js,
// before the program; the page reaches it as Module.folder.
Module.folder = (function () {
  var path = "/tamsel";
  // Syncs run one after the other: each writes back whatever changed
  // before it started.
  var queue = Promise.resolve(true);

  function sync(populate) {
    return new Promise(function (resolve) {
      FS.syncfs(populate, function (error) { resolve(!error); });
    });
  }

  function changed() {
    if (Module.onFolderChange) Module.onFolderChange();
  }

  // Storage that the browser may clear when it runs short of space, unless
  // the page asks to keep it. Asked once, at the first file written: then
  // the user has just done something that wants keeping (some browsers ask
  // the user).
  var keepAsked = false;
  function askToKeep() {
    if (keepAsked || !navigator.storage || !navigator.storage.persist) return;
    keepAsked = true;
    navigator.storage.persist().catch(function () {});
  }

  return {
    path: path,
    // False when the files could not be read from IndexedDB at start.
    loaded: true,

    // Writes every change of the folder through to IndexedDB; resolves true
    // once it is there.
    persist: function () {
      queue = queue.then(function () { return sync(false); }).then(function (done) {
        changed();
        if (done) askToKeep();
        return done;
      });
      return queue;
    },

    // The block files (names ending in .BLK) as {name, size}, by name.
    list: function () {
      var files = [];
      FS.readdir(path).forEach(function (name) {
        if (!/\.BLK$/i.test(name)) return;
        var info = FS.stat(path + "/" + name);
        if (FS.isFile(info.mode)) files.push({name: name, size: info.size});
      });
      return files.sort(function (a, b) { return a.name < b.name ? -1 : a.name > b.name ? 1 : 0; });
    },

    exists: function (name) {
      try {
        return FS.isFile(FS.stat(path + "/" + name).mode);
      } catch (error) {
        return false;
      }
    },

    read: function (name) {
      return FS.readFile(path + "/" + name);
    },

    // Copies `bytes` in as `name` (written beside it first, then renamed, so
    // that an earlier file of that name is never half replaced) and makes
    // it durable; resolves true once it is in IndexedDB.
    add: function (name, bytes) {
      var temporary = path + "/." + name + ".adding";
      try {
        FS.writeFile(temporary, bytes);
        FS.rename(temporary, path + "/" + name);
      } catch (error) {
        try { FS.unlink(temporary); } catch (ignored) {}
        return Promise.resolve(false);
      }
      return this.persist();
    },
  };
})();

Module.preRun = [].concat(Module.preRun || [], function () {
  var folder = Module.folder;
  FS.mkdir(folder.path);
  FS.mount(IDBFS, {}, folder.path);
  FS.chdir(folder.path);
  addRunDependency("tamsel-folder");
  FS.syncfs(true, function (error) {
    if (error) folder.loaded = false;
    removeRunDependency("tamsel-folder");
  });
});
