// Files dropped on the canvas, and files the system opens with the
// installed page (the manifest's file_handlers, through launchQueue). A
// block file (as long as a block file is) goes into the editor's folder as
// Add puts it there, under its own name in capitals when the editor could
// type it, else under a name that fits (the first 8 letters, digits or
// blanks, made free with a number, as the desktop's copy is named): the file
// on the computer is only ever read, so the folder's file is always a copy.
// Any other file is put in a folder of memory that is never stored, for the
// editor to take or say what it is (a PNG with its pixels beside it, as the
// browser decodes them: the page has no PNG reader of its own). Either way the editor then gets the drop: how
// many files, the first one's path. Drops while a prompt waits are let go.
Module.drops = (() => {
  const folderPath = "/tamsel", looseFolder = "/dropped";
  const waiting = []; // drops not yet taken by a poll: {count, path}
  let started = false, early = []; // files launched before the program ran

  const hasName = (name) =>
      Module.folder.list().some((file) => file.name.toUpperCase() === name.toUpperCase());

  // The name the folder's copy gets.
  const fittingName = (name) => {
    const typed = /^([A-Za-z0-9 _]{1,8})\.blk$/i.exec(name);
    if (typed) return {name: typed[1].replace(/_/g, " ").toUpperCase() + ".BLK", own: true};
    const dot = name.lastIndexOf(".");
    const stem = (dot > 0 ? name.slice(0, dot) : name).replace(/[^A-Za-z0-9 ]/g, "").slice(0, 8).toUpperCase() ||
                 "NONAME";
    if (!hasName(stem + ".BLK")) return {name: stem + ".BLK", own: false};
    for (let number = 1; number < 1e8; ++number) {
      const digits = String(number);
      const candidate = stem.slice(0, 8 - digits.length) + digits + ".BLK";
      if (!hasName(candidate)) return {name: candidate, own: false};
    }
    return null;
  };

  const isPng = (bytes) => bytes.length >= 8 && [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every(
      (byte, k) => bytes[k] === byte);

  // A PNG decoded by the browser, its pixels as they are in the file (no
  // colour management, alpha not premultiplied), written for the editor as
  // the width and the height (32-bit little-endian) and then RGBA, row by
  // row: the page has no PNG reader of its own. A picture the browser cannot
  // decode gets no such file, which the editor says.
  const writePixels = async (bytes, path) => {
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes], {type: "image/png"}),
                                       {colorSpaceConversion: "none", premultiplyAlpha: "none"});
    } catch (error) {
      return;
    }
    // (Emscripten's minifier drops a destructuring declaration.)
    const width = bitmap.width, height = bitmap.height;
    const canvas = typeof OffscreenCanvas === "function" ? new OffscreenCanvas(width, height)
                                                          : Object.assign(document.createElement("canvas"),
                                                                          {width: width, height: height});
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const rgba = context.getImageData(0, 0, width, height).data;
    const out = new Uint8Array(8 + rgba.length);
    new DataView(out.buffer).setUint32(0, width, true);
    new DataView(out.buffer).setUint32(4, height, true);
    out.set(rgba, 8);
    FS.writeFile(path, out);
  };

  const say = (text, problem) => Module.onDropNotice && Module.onDropNotice(text, !!problem);

  const queue = (count, path) => {
    waiting.push({count, path});
    Module.input.newsForPoll();
  };

  const take = async (files) => {
    if (!started) {
      early.push(files);
      return;
    }
    if (files.length !== 1) {
      queue(files.length, "");
      return;
    }
    const file = files[0];
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (bytes.length !== Module.blockFileBytes) {
      FS.mkdirTree(looseFolder);
      const path = looseFolder + "/" + (file.name.replace(/\//g, "_") || "dropped");
      FS.writeFile(path, bytes);
      try {
        FS.unlink(path + ".rgba");
      } catch (error) {}
      if (isPng(bytes)) await writePixels(bytes, path + ".rgba");
      queue(1, path);
      return;
    }
    await Module.folder.refresh();
    const named = fittingName(file.name);
    if (!named) {
      say("\u201c" + file.name + "\u201d was not added: every name for it is taken.", true);
      return;
    }
    if (named.own && Module.folder.exists(named.name) &&
        !window.confirm(named.name + " is already in the browser\u2019s folder. Replace it?")) {
      say(named.name + " was left as it was.");
      return;
    }
    if (!(await Module.folder.add(named.name, bytes))) {
      say(named.name + " could not be kept: the browser refused to store it.", true);
      return;
    }
    say(named.own ? named.name + " added." : "\u201c" + file.name + "\u201d added as " + named.name + ".");
    queue(1, folderPath + "/" + named.name);
  };

  // Set up at once: a page opened by the system with a file gets it before
  // the program runs; it is taken once the program starts.
  if (typeof window !== "undefined" && "launchQueue" in window) {
    window.launchQueue.setConsumer(async (params) => {
      if (!params.files || params.files.length === 0) return;
      take(await Promise.all(params.files.map((handle) => handle.getFile())));
    });
  }

  return {
    start: (canvas) => {
      canvas.addEventListener("dragover", (e) => {
        e.preventDefault();
        if (e.dataTransfer) e.dataTransfer.dropEffect = Module.device.prompt ? "none" : "copy";
      });
      canvas.addEventListener("drop", (e) => {
        e.preventDefault();
        if (Module.device.prompt || !e.dataTransfer) return;
        take(Array.from(e.dataTransfer.files));
      });
      started = true;
      for (const files of early) take(files);
      early = [];
    },
    take,
    // The oldest drop for the editor: its count, with its path written by
    // `write(path)`; 0 when none waits.
    next: (write) => {
      const drop = waiting.shift();
      if (!drop) return 0;
      write(drop.path);
      return drop.count;
    },
  };
})();
