// The service worker: keeps one version of the site, so the game starts,
// and plays, without a network and without waiting on a bad one. What a
// version is comes from version.json, written when the site is packaged:
// its files, and a version that covers every one of them, the page included.
//
// Every start is served from the kept version at once, and asks the network
// for version.json beside it. A new version's files are fetched while the
// game runs (the unchanged ones are taken from the kept version) and, once
// all are in, become the kept version, which the next start runs; the older
// files are dropped then. The running worker does this itself: a new version
// needs no new worker, whose start a busy page can hold up for a minute.
//
// The page names the resource pack of its screen's density in the worker's
// address (sw.js?pack=retina), so only what the page downloads is kept up front.
const prefix = 'quib-';
const listName = 'version.json';
const scope = new URL(self.registration.scope);
const density = new URL(self.location.href).searchParams.get('pack');

// The kept version, { cache, files }, or null: the one cache whose list is in.
let keptVersion = null;
function kept() {
  if (!keptVersion) {
    keptVersion = caches.keys().then(async (names) => {
      for (const name of names.filter((n) => n.startsWith(prefix))) {
        const cache = await caches.open(name);
        const list = await cache.match(listName);
        if (list) return { cache, files: await list.json() };
      }
      return null;
    });
  }
  return keptVersion;
}

// Fetches the version the site has now and keeps it in place of the kept one.
async function takeNewVersion() {
  const listed = await fetch(listName, { cache: 'no-cache' });
  if (!listed.ok) throw new Error(listName + ': HTTP ' + listed.status);
  const files = await listed.clone().json();
  const current = await kept();
  if (current && current.files.version === files.version) return;
  const cacheName = prefix + files.version;
  const cache = await caches.open(cacheName);
  const wanted = files.precache.concat(files.packs[density] || []);
  await Promise.all(wanted.map(async (name) => {
    if (await cache.match(name)) return;
    // Only hashed names are the same file in every version: the page is not.
    const unchanged = current && name !== 'index.html' && await current.cache.match(name);
    const response = unchanged || await fetch(name, { cache: name === 'index.html' ? 'no-cache' : 'default' });
    if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
    await cache.put(name, response);
  }));
  // The list goes in last: a cache with its list is whole.
  await cache.put(listName, listed);
  keptVersion = null;
  for (const name of await caches.keys()) {
    if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
  }
}

// One look for a new version at a time.
let looking = null;
function lookForNewVersion() {
  if (!looking) looking = takeNewVersion().finally(() => { looking = null; });
  return looking;
}

self.addEventListener('install', (event) => {
  event.waitUntil(lookForNewVersion().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

// A file of the kept version from its cache, or from the network and then
// kept; anything else from the network.
async function respond(request, name) {
  const current = await kept();
  if (!current || !current.files.known.includes(name)) return fetch(request);
  const hit = await current.cache.match(name);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok) await current.cache.put(name, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== scope.origin) return;
  const name = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' && (name === '' || name === 'index.html')) {
    event.respondWith(respond(request, 'index.html'));
    event.waitUntil(lookForNewVersion().catch(() => { /* no network: the next start asks again */ }));
    return;
  }
  // The promotion list and its icons, and anything else, go to the network.
  event.respondWith(respond(request, name));
});
