// The writable directory (/data) kept in the browser's IndexedDB, shared by
// every tab of the game on this origin. Runs inside the module, before pre.js.
//
// A tab never writes back a copy it read earlier: each change takes the
// lock all the game's tabs honour (Web Locks), reads the stored files into
// /data, lets the game apply its change to them, writes them back and tells
// the other tabs, which read them again. The stored layout is the one
// emscripten's IDBFS used (database "/data", store FILE_DATA, one entry per
// path), so saves made before carry over.
//
// Module.quibIndexedDB, a function giving the IDBFactory to use, is the one
// place that chooses the browser storage (by default the page's own); it is
// asked at every read and write. Module.quibLocks gives the Web Locks that
// go with it (a frame's storage access hands both).
var quibSaveStore = (function () {
  const directory = Module['quibSaveDirectory'];
  const storeName = 'FILE_DATA';
  const lockName = 'quib-save';
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('quib-save') : null;

  if (!Module['quibIndexedDB']) Module['quibIndexedDB'] = function () { return indexedDB; };

  function request(idbRequest) {
    return new Promise(function (resolve, reject) {
      idbRequest.onsuccess = function () { resolve(idbRequest.result); };
      idbRequest.onerror = function () { reject(idbRequest.error); };
    });
  }

  function open() {
    const opening = Module['quibIndexedDB']().open(directory, 21);
    opening.onupgradeneeded = function () {
      const files = opening.result.objectStoreNames.contains(storeName)
        ? opening.transaction.objectStore(storeName) : opening.result.createObjectStore(storeName);
      if (!files.indexNames.contains('timestamp')) files.createIndex('timestamp', 'timestamp', { unique: false });
    };
    return request(opening);
  }

  function done(transaction) {
    return new Promise(function (resolve, reject) {
      transaction.oncomplete = function () { resolve(); };
      transaction.onerror = transaction.onabort = function () { reject(transaction.error); };
    });
  }

  // Only whole Web Locks make tabs wait for each other; where the page has
  // none (an insecure origin), each tab still reads before it writes.
  function locked(mode, work) {
    const locks = Module['quibLocks'] ? Module['quibLocks']() : navigator.locks;
    if (locks) return locks.request(lockName, { mode: mode }, work);
    return Promise.resolve().then(work);
  }

  function isStored(path) { return path.startsWith(directory + '/'); }

  // The stored files into /data. A local file the store lacks stays: a
  // first launch's new save is written back with its first change.
  async function read() {
    const db = await open();
    try {
      const files = db.transaction([storeName], 'readonly').objectStore(storeName);
      const [paths, entries] = await Promise.all([request(files.getAllKeys()), request(files.getAll())]);
      paths.forEach(function (path, i) {
        const entry = entries[i];
        if (!isStored(path) || !FS.isFile(entry.mode)) return;
        FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
        FS.writeFile(path, entry.contents);
        FS.utime(path, entry.timestamp.getTime(), entry.timestamp.getTime());
      });
    } finally {
      db.close();
    }
  }

  function localFiles(dir, found) {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      const stat = FS.stat(path);
      if (FS.isDir(stat.mode)) localFiles(path, found);
      else if (FS.isFile(stat.mode)) found.push({ path: path, stat: stat });
    }
    return found;
  }

  // /data as it is now into the store; stored files no longer there (a
  // journal SQLite has deleted) go too.
  async function write() {
    const db = await open();
    try {
      const transaction = db.transaction([storeName], 'readwrite');
      const files = transaction.objectStore(storeName);
      const local = localFiles(directory, []);
      const kept = new Set(local.map(function (file) { return file.path; }));
      for (const path of await request(files.getAllKeys())) {
        if (isStored(path) && !kept.has(path)) files.delete(path);
      }
      for (const file of local) {
        files.put({ timestamp: file.stat.mtime, mode: file.stat.mode, contents: FS.readFile(file.path) }, file.path);
      }
      await done(transaction);
    } finally {
      db.close();
    }
  }

  // Changes asked for while one is under way are made by one more after it.
  let changing = null, again = false;
  function change(apply) {
    if (changing) { again = true; return; }
    changing = changeUntilNoneAsked(apply);
  }
  async function changeUntilNoneAsked(apply) {
    try {
      do {
        again = false;
        await locked('exclusive', async function () {
          await read();
          apply();
          await write();
        });
        if (channel) channel.postMessage('changed');
      } while (again);
    } catch (error) {
      console.error('quib: cannot save to the browser storage: ' + error);
    } finally {
      changing = null;
    }
  }

  if (channel) {
    channel.onmessage = function () {
      locked('shared', read).catch(function (error) {
        console.error('quib: cannot read the save from the browser storage: ' + error);
      });
    };
  }

  let keepAsked = false;
  return {
    // Fills /data from the store before the game starts.
    load: async function () {
      FS.mkdir(directory);
      await locked('shared', read);
    },
    change: change,
    // Once the save holds progress: ask the browser not to clear it when
    // space runs short.
    keep: function () {
      if (keepAsked || !navigator.storage || !navigator.storage.persist) return;
      keepAsked = true;
      navigator.storage.persist().catch(function () {});
    },
    // Resolves once every change asked for so far is stored.
    settled: async function () {
      while (changing) await changing;
    },
  };
})();
Module['quibSaveStore'] = quibSaveStore;
