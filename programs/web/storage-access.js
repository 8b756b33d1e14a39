// Where the save is kept. In a tab of its own the game keeps it in the
// browser's IndexedDB. A portal shows the game in a frame on its own site,
// where a browser may give the frame storage of its own (partitioned to the
// portal), or none: then the game asks for storage access on the player's
// first tap (a frame may ask only from a tap), and until it has it, or when
// it is refused, progress lasts for the visit only and the page says so
// once. Module.quibStorage.ready resolves with { indexedDB, locks, saved }
// (the factory and Web Locks to keep the save with, and whether a save is
// already there) or null: the visit only. Module.quibStorage.onGranted, when
// set, is called with the same once access comes later from a tap.
(() => {
  const inFrame = window.top !== window;
  // The game's writable directory, named here for the page, the save store
  // and the program alike. Its files are kept in the IndexedDB database of
  // the same name, one entry per file in the store FILE_DATA (save-store.js).
  const database = Module['quibSaveDirectory'] = '/data', store = Module['quibSaveStoreName'] = 'FILE_DATA';

  function note(text) { console.log('quib: storage: ' + text); }
  const grantedNote = 'access granted: the save is kept in this site\'s IndexedDB';

  // Opens the save's database through `factory`: resolves with whether it
  // holds a save, or rejects with why the browser refused it.
  function open(factory) {
    return new Promise((resolve, reject) => {
      const request = factory.open(database);
      request.onerror = (event) => {
        event.preventDefault();  // refused: said once by the caller, not as an error
        reject(request.error);
      };
      request.onsuccess = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(store)) {
          db.close();
          resolve(false);
          return;
        }
        const count = db.transaction(store, 'readonly').objectStore(store).count();
        count.onsuccess = () => { db.close(); resolve(count.result > 0); };
        count.onerror = () => { db.close(); reject(count.error); };
      };
    });
  }

  // The storage `access()` gives ({ indexedDB, locks }; reading it may throw
  // where the browser refuses it), with whether it holds a save.
  function usable(access) {
    let chosen;
    return Promise.resolve().then(() => {
      chosen = access();
      return open(chosen.indexedDB);
    }).then((saved) => ({
      indexedDB: chosen.indexedDB,
      locks: chosen.locks,
      saved: saved
    }));
  }

  // The page's own storage: partitioned to the portal, in a frame of a browser that does so.
  function pageStorage() { return { indexedDB: window.indexedDB, locks: navigator.locks }; }

  // The frame's own site's storage, through the browser's storage access.
  // Where the browser hands a storage handle its IndexedDB is that site's;
  // a browser without the handle form ignores the options and grants access
  // to the page's own indexedDB.
  function requestAccess() {
    return document.requestStorageAccess({ indexedDB: true, locks: true }).then((handle) => usable(handle ? () => ({
      indexedDB: handle.indexedDB,
      locks: handle.locks
    })
      : pageStorage));
  }

  // Whether the player let this game keep its storage here on an earlier
  // visit: then it is asked for again without a tap.
  function grantedBefore() {
    if (!inFrame || !document.requestStorageAccess || !navigator.permissions) return Promise.resolve(false);
    return navigator.permissions.query({ name: 'storage-access' })
      .then((status) => status.state === 'granted', () => false);
  }

  // A small bar at the top of the page, outside the game's own buttons:
  // `id`, its text and anything after it, and a button that closes it.
  function showBar(id, text, after) {
    const old = document.getElementById(id);
    if (old) old.remove();
    const bar = document.createElement('div');
    bar.id = id;
    bar.setAttribute('role', 'status');
    bar.style.cssText = 'position:fixed;left:0;right:0;top:0;display:flex;align-items:center;gap:8px;'
      + 'padding:6px 8px;font:bold 12px/1.4 sans-serif;color:#2b2340;background:rgba(255,210,63,0.95)';
    const span = document.createElement('span');
    span.style.flex = '1';
    span.textContent = text;
    if (after) span.appendChild(after);
    const close = document.createElement('button');
    close.type = 'button';
    close.setAttribute('aria-label', '閉じる');
    close.textContent = '×';
    close.style.cssText = 'border:0;background:none;font:bold 18px/1 sans-serif;color:#2b2340;padding:0 4px';
    close.addEventListener('click', () => { bar.remove(); });
    bar.append(span, close);
    document.body.appendChild(bar);
    return bar;
  }

  function showNotice() {
    const link = document.createElement('a');
    link.href = location.origin + location.pathname;
    link.target = '_blank';
    link.rel = 'noopener';
    link.textContent = 'ゲームのページで開いてください';
    link.style.color = '#1a3d8f';
    return showBar('storage-notice', 'この画面では記録は残りません。記録を残すには', link);
  }

  const storage = { showBar: showBar };

  // The first tap or key lets the frame ask; asked once.
  function askOnFirstTap(notice) {
    const events = ['pointerup', 'keydown'];
    function ask() {
      events.forEach((name) => { window.removeEventListener(name, ask, true); });
      requestAccess().then((granted) => {
        note(grantedNote);
        notice.remove();
        if (storage.onGranted) storage.onGranted(granted);
      }, (error) => {
        note('access refused (' + error + '); progress is kept for this visit only');
      });
    }
    events.forEach((name) => { window.addEventListener(name, ask, true); });
  }

  storage.ready = grantedBefore()
    .then((granted) => granted ? requestAccess().catch(() => null) : null)
    .then((access) => {
      if (access) {
        note(grantedNote);
        return access;
      }
      return usable(pageStorage).then((own) => {
        if (inFrame) note('the save is kept in this frame\'s IndexedDB');
        return own;
      }, (error) => {
        note((inFrame ? 'this frame\'s' : 'this page\'s') + ' IndexedDB refused (' + error
          + '); progress is kept for this visit only');
        if (inFrame) {
          const notice = showNotice();
          if (document.requestStorageAccess) askOnFirstTap(notice);
        }
        return null;
      });
    });
  Module['quibStorage'] = storage;
})();
