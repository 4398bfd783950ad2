// Keeps the page's files in the browser's cache, so that after one visit
// the page opens without the server (and can be installed as an app). Each
// file is fetched from the server when it answers, so a new build is seen at
// once; the cached copy is used only when the server cannot be reached. The
// block files are not here: they are in IndexedDB, as without this worker.
const cacheName = "tamsel";
const pageFiles = ["./", "index.html", "tamsel.js", "tamsel.wasm", "manifest.webmanifest", "icon-128.png",
                   "icon-256.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(cacheName)
      .then((cache) => Promise.all(pageFiles.map((file) => cache.add(file).catch(() => {}))))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    try {
      const response = await fetch(request);
      // Kept while the page already reads it.
      if (response.ok) {
        const copy = response.clone();
        event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
      }
      return response;
    } catch (error) {
      const cached = await caches.match(request, {ignoreSearch: true});
      if (cached) return cached;
      throw error;
    }
  })());
});
