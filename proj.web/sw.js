// The service worker: keeps this version's files so the game starts, and
// plays, without a network. Its file lists and version are written in when
// the site is packaged; a deploy with any change is a new worker, which
// takes over at once and drops the older version's files. The page names
// the resource pack of its screen's density in the worker's address
// (sw.js?pack=retina), so only what the page downloaded is kept up front.
const version = 'QUIB_VERSION';
const files = QUIB_FILES;
const cacheName = 'quib-' + version;
const scope = new URL(self.registration.scope);
const density = files.packs[new URL(self.location.href).searchParams.get('pack')];

self.addEventListener('install', (event) => {
  const precache = density ? files.precache.concat([density]) : files.precache;
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(precache))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('quib-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// This version's file from the cache, or from the network and then kept.
function versioned(request, name) {
  return caches.open(cacheName).then((cache) => cache.match(name).then((hit) => hit ||
    fetch(request).then((response) => {
      if (response.ok) cache.put(name, response.clone());
      return response;
    })));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== scope.origin) return;
  if (request.mode === 'navigate') {
    // The page itself from the network while there is one, so a new
    // version shows on the next visit; this version's page without one.
    event.respondWith(fetch(request).catch(() => caches.match('index.html', { cacheName })));
    return;
  }
  // Only this version's files: the promotion list and its icons, and
  // anything else, always go to the network.
  const name = url.pathname.slice(scope.pathname.length);
  if (files.known.includes(name)) event.respondWith(versioned(request, name));
});
