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
const quibSaveStore = (() => {
  const directory = Module['quibSaveDirectory'];
  const storeName = Module['quibSaveStoreName'];
  // The lock all the game's tabs honour, and their channel, by one name.
  const lockName = 'quib-save';
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(lockName) : null;

  if (!Module['quibIndexedDB']) Module['quibIndexedDB'] = () => indexedDB;

  function request(idbRequest) {
    return new Promise((resolve, reject) => {
      idbRequest.onsuccess = () => { resolve(idbRequest.result); };
      idbRequest.onerror = () => { reject(idbRequest.error); };
    });
  }

  function open() {
    const opening = Module['quibIndexedDB']().open(directory, 21);
    opening.onupgradeneeded = () => {
      const files = opening.result.objectStoreNames.contains(storeName)
        ? opening.transaction.objectStore(storeName) : opening.result.createObjectStore(storeName);
      if (!files.indexNames.contains('timestamp')) files.createIndex('timestamp', 'timestamp', { unique: false });
    };
    return request(opening);
  }

  function done(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => { resolve(); };
      transaction.onerror = transaction.onabort = () => { reject(transaction.error); };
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
      paths.forEach((path, i) => {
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
      const kept = new Set(local.map((file) => file.path));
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

  // A write the browser refused (its quota reached, or any other failure)
  // leaves the change in /data only. It waits there: /data is not read over
  // while it does, the page says so, the browser is asked to keep the
  // site's storage, and the write is tried again, later and later, and with
  // every further change.
  const firstRetryMs = 1000, lastRetryMs = 30000;
  let unstored = false, retryMs = firstRetryMs, retryTimer = 0, lastApply = null;
  function refused(error) {
    if (!unstored) {
      console.error('quib: cannot save to the browser storage: ' + error + '; the change waits and is tried again');
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
      if (Module['quibStorage'] && Module['quibStorage'].showBar) {
        Module['quibStorage'].showBar('save-notice', '記録を保存できませんでした。空き容量を確かめてください。保存を続けて試みています');
      }
    }
    unstored = true;
    clearTimeout(retryTimer);
    retryTimer = setTimeout(() => { change(lastApply); }, retryMs);
    retryMs = Math.min(retryMs * 2, lastRetryMs);
  }
  function stored() {
    if (!unstored) return;
    unstored = false;
    retryMs = firstRetryMs;
    clearTimeout(retryTimer);
    console.log('quib: the waiting change is saved to the browser storage');
    const bar = document.getElementById('save-notice');
    if (bar) bar.remove();
  }

  // Changes asked for while one is under way are made by one more after it.
  let changing = null, again = false;
  function change(apply) {
    lastApply = apply;
    if (changing) { again = true; return; }
    changing = changeUntilNoneAsked(apply);
  }
  async function changeUntilNoneAsked(apply) {
    try {
      do {
        again = false;
        await locked('exclusive', async () => {
          if (!unstored) await read();
          apply();
          await write();
        });
        stored();
        if (channel) channel.postMessage('changed');
      } while (again);
    } catch (error) {
      refused(error);
    } finally {
      changing = null;
    }
    if (!unstored) tellKept();
  }

  // Those waiting to hear that every change so far is stored.
  let keptAsked = false;
  function whenKept() {
    keptAsked = true;
    if (!changing && !unstored) tellKept();
  }
  function tellKept() {
    if (!keptAsked) return;
    keptAsked = false;
    Module['_eng_host_run_when_files_kept']();
  }

  if (channel) {
    channel.onmessage = (event) => {
      if (event.data !== 'changed' || unstored) return;
      locked('shared', read).catch((error) => {
        console.error('quib: cannot read the save from the browser storage: ' + error);
      });
    };
  }

  // Changes the game had not yet handed to the files when the page went
  // away (they wait for this tab's turn at the lock): kept in the origin's
  // localStorage under this key, and put beside the save at the next start
  // as the file the game keeps what a lock held out in (DBWrapper's
  // "brimola.db-waiting"), which its first change lands.
  const unwrittenKey = 'quib-save-unwritten';
  const asideFile = directory + '/brimola.db-waiting';
  function keepUnwritten() {
    let text = '';
    try {
      text = Module['ccall']('quib_unwritten_save', 'string', [], []);
    } catch (error) {
      return;  // the game is not running yet
    }
    try {
      if (text) localStorage.setItem(unwrittenKey, text);
      else localStorage.removeItem(unwrittenKey);
    } catch (error) {
      console.error('quib: cannot keep the changes still waiting: ' + error);
    }
  }
  function restoreUnwritten() {
    try {
      const text = localStorage.getItem(unwrittenKey);
      if (text === null) return;
      if (!FS.analyzePath(asideFile).exists) FS.writeFile(asideFile, text);
      localStorage.removeItem(unwrittenKey);
    } catch (error) {
      console.error('quib: cannot take back the changes left waiting: ' + error);
    }
  }

  let keepAsked = false;
  return {
    // Fills /data from the store before the game starts, with what an
    // earlier visit left waiting; from then on what is still waiting when
    // the page goes is kept for the next start, and forgotten again when
    // the page comes back from the browser's cache and goes on itself.
    async load() {
      FS.mkdir(directory);
      await locked('shared', read);
      restoreUnwritten();
      window.addEventListener('pagehide', keepUnwritten);
      window.addEventListener('pageshow', (event) => {
        if (!event.persisted) return;
        try {
          localStorage.removeItem(unwrittenKey);
        } catch (error) {
          // nothing was kept
        }
      });
    },
    change: change,
    // Calls the game back once every change asked for so far is stored.
    whenKept: whenKept,
    // Once the save holds progress: ask the browser not to clear it when
    // space runs short.
    keep() {
      if (keepAsked || !navigator.storage || !navigator.storage.persist) return;
      keepAsked = true;
      navigator.storage.persist().catch(() => {});
    },
    // Resolves once every change asked for so far is stored.
    async settled() {
      while (changing) await changing;
    },
  };
})();
Module['quibSaveStore'] = quibSaveStore;
