'use strict';
// Keeps the page's files so that it opens without a network once it was
// opened. Each release is kept whole in a cache of its own, named by a stamp
// of all its files' contents (put in when the page is built): a new
// rx77nova-core.js never meets an old .wasm. A new release is fetched whole
// before it takes over, and the old one's cache is deleted then.
const Stamp = '@RX_PAGE_STAMP@';
const Prefix = 'rx77nova-update-page';
const Keep = Prefix + '-' + Stamp;
const Files = ['./', 'index.html', 'page.css', 'page.js', 'worker.js', 'serial-link.js', 'rx77nova-core.js',
  'rx77nova-core.wasm', 'manifest.webmanifest', 'icon.png', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png', 'title.png'];

self.addEventListener('install', (event) => {
  // addAll keeps all or nothing; past the browser's own cache, from the server.
  const requests = Files.map((file) => new Request(file, { cache: 'reload' }));
  event.waitUntil(caches.open(Keep).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(Prefix) && name !== Keep)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The release's own files from its cache; anything else of this origin from
// the network first, kept for the next time the network is not there.
async function respond(event) {
  const request = event.request;
  // A release replaced meanwhile has no cache any more; it must not make one again.
  const cache = (await caches.has(Keep)) ? await caches.open(Keep) : null;
  if (!cache) return fetch(request);
  if (isReleaseFile(request)) {
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
  }
  try {
    const response = await fetch(request);
    if (response.ok) event.waitUntil(cache.put(request, response.clone()));
    return response;
  } catch (error) {
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    throw error;
  }
}

function isReleaseFile(request) {
  const path = new URL(request.url).pathname;
  const scope = new URL(self.registration.scope).pathname;
  if (!path.startsWith(scope)) return false;
  const name = path.slice(scope.length);
  return name === '' || Files.includes(name);
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET' || new URL(event.request.url).origin !== self.location.origin) return;
  event.respondWith(respond(event));
});
