// Keeps the whole game in the browser's cache, so after the first visit it starts and
// plays with no network. The cache is named after the build: a new build replaces it.
const CACHE = 'silent-siege-@BUILD_ID@';
const FILES = ['./', 'index.html', 'silent-siege.js', 'silent-siege.wasm', 'silent-siege.data',
  'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png', 'icons/icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('silent-siege-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const req = event.request;
  const url = new URL(req.url);
  if (req.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page's own address carries ?script= and ?seed=: any of them is the same page.
  const page = req.mode === 'navigate';
  event.respondWith(caches.open(CACHE).then((c) =>
    c.match(page ? 'index.html' : req, { ignoreSearch: page }).then((hit) => hit || fetch(req))));
});
