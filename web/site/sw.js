'use strict';
// Keeps the page's files so that it opens without a network once it was
// opened. The network is asked first, so a new version is taken as soon as
// the server has it; the kept copy answers when the network cannot.
const Keep = 'rx77nova-update-page';
const Files = ['./', 'index.html', 'page.css', 'page.js', 'worker.js', 'serial-link.js', 'rx77nova-core.js',
  'rx77nova-core.wasm', 'manifest.webmanifest', 'icon.png', 'icon-192.png', 'icon-512.png', 'title.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(Keep).then((cache) => cache.addAll(Files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok && new URL(event.request.url).origin === self.location.origin) {
      const copy = response.clone();
      caches.open(Keep).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, { ignoreSearch: true })));
});
