// Keeps the page's files so that the game starts without a network after
// the first visit. Online, every file comes fresh from the server (and the
// kept copy is updated); offline, the kept copy answers.
const CACHE = 'skyhoop-page';
const FILES = ['./', 'index.html', 'page.js', 'skyhoop.js', 'skyhoop.wasm', 'skyhoop.data',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The URL's parameters (?autoplay...) do not change the files, so each
  // file is kept once, under its address without them: the cache does not
  // grow with every new set of parameters.
  const url = new URL(request.url);
  url.search = '';
  const key = url.href;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(key, copy));
    }
    return response;
  }).catch(() => caches.open(CACHE).then((cache) =>
    cache.match(key).then((kept) => kept || Response.error()))));
});
