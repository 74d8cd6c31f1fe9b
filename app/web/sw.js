// The page's service worker: every file of one build is kept in a cache named after the build's
// version (a hash of its files, written in by cmake/web/seal_page.py), so the page loads and
// plays without a network. A new build's worker fills its own cache and then waits: the page
// says an update is ready and asks for it (a message "activate") when the player chooses, so a
// running game never has its files swapped under it. The saves are the page's (IndexedDB), not
// the cache's, and outlive every version.
"use strict";
const VERSION = "@VERSION@";
const FILES = @FILES@;
const CACHE = "ironroad-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const file of FILES) {
      const response = await fetch(new Request(file, { cache: "reload" }));
      if (!response.ok) throw new Error(file + ": " + response.status);
      // Kept decoded, with its own type and length: the server's Content-Encoding and its
      // compressed Content-Length do not describe the body the cache holds.
      const body = await response.blob();
      await cache.put(file, new Response(body, { headers: {
        "Content-Type": response.headers.get("Content-Type") || "application/octet-stream",
        "Content-Length": String(body.size) } }));
    }
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("ironroad-") && name !== CACHE) await caches.delete(name);
    // The first install takes the page that installed it, so that page's reload plays offline.
    await self.clients.claim();
  })());
});

self.addEventListener("message", (event) => {
  if (event.data === "activate") self.skipWaiting();
});

// The build's own files from the cache (the page under any query string); everything else
// (an analytics collector, other pages) goes to the network untouched.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let file = url.pathname.slice(scope.pathname.length);
  if (file === "") file = "index.html";
  if (!FILES.includes(file)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(file);
    return hit || fetch(request);
  })());
});
