// Runs inside the module before the game starts: the page's query string
// becomes the program's arguments, the resource packs the page downloaded
// and an input script named there go into the file system, and the writable
// directory is loaded from the storage storage-access.js chose
// (save-store.js). Module.quibHost is what the game asks of the page.
(function () {
  Module['quibScriptLoaded']();
  const query = new URLSearchParams(location.search);
  const args = [];
  for (const name of ['round', 'frames']) {
    if (query.has(name)) args.push('--' + name, query.get(name));
  }
  if (query.has('promo')) args.push('--promo-url', query.get('promo'));
  if (query.get('fast') === '1') args.push('--fast');
  if (query.has('input')) args.push('--input', '/input.txt');
  Module['arguments'] = args;

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addRunDependency('quib-packs');
    Module['quibPacks'].then(function (packs) {
      for (const pack of packs) {
        for (const entry of pack.table) {
          const path = entry[0], offset = entry[1], size = entry[2];
          FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
          FS.writeFile(path, pack.bytes.subarray(offset, offset + size), { canOwn: true });
        }
      }
      removeRunDependency('quib-packs');
    }, function () { /* the splash says so; the game cannot start */ });
    addRunDependency('quib-save');
    Module['quibStorage'].ready.then(function (chosen) {
      if (!chosen) return FS.mkdir('/data');
      keepIn(chosen);
      return quibSaveStore.load();
    }).catch(function (error) {
      console.error('quib: cannot load the save directory: ' + error);
    }).finally(function () { removeRunDependency('quib-save'); });
    if (query.has('input')) {
      addRunDependency('quib-input');
      fetch(new URL(query.get('input'), location.href))
        .then(function (response) {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.text();
        })
        .then(function (text) { FS.writeFile('/input.txt', text); })
        .catch(function (error) { console.error('quib: cannot fetch the input script: ' + error); })
        .finally(function () { removeRunDependency('quib-input'); });
    }
  });

  // The storage the writable directory is kept in (storage-access.js);
  // none until the browser gives one: the directory lasts for the visit.
  let storage = null;
  function keepIn(chosen) {
    storage = chosen;
    Module['quibIndexedDB'] = function () { return chosen.indexedDB; };
    Module['quibLocks'] = function () { return chosen.locks; };
  }
  // Storage given later, from a tap: an empty one takes the visit's
  // progress; a save already there is loaded as the game starts, so the page
  // starts again, once (a browser that asks for a tap on every load then
  // keeps the visit apart rather than overwrite that save).
  const restartedForSave = window.name === 'quib-restarted-for-save';
  if (restartedForSave) window.name = '';
  Module['quibStorage'].onGranted = function (granted) {
    if (!granted.saved) {
      keepIn(granted);
      quibSaveStore.change(function () {});
    } else if (!restartedForSave) {
      window.name = 'quib-restarted-for-save';
      location.reload();
    } else {
      console.log('quib: storage: a save is there, kept apart; progress is kept for this visit only');
    }
  };

  Module['quibHost'] = {
    changeFiles: function () {
      const run = function () { Module['_eng_host_run_file_changes'](); };
      if (storage) quibSaveStore.change(run);
      else run();
    },
    keepFiles: quibSaveStore.keep,
    openInNewTab: function (url) { window.open(url, '_blank', 'noopener'); },
    share: function (text, picturePath) {
      const copy = function () {
        if (navigator.clipboard) navigator.clipboard.writeText(text).catch(function () {});
      };
      if (!navigator.share) { copy(); return; }
      // A post's picture is fetched when it is shared; the pack holds an
      // empty file in its place.
      const later = quibFiles.onDemand[picturePath];
      const picture = later
        ? fetch(later).then(function (response) {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.arrayBuffer();
        }).then(function (buffer) { return new Uint8Array(buffer); })
        : Promise.resolve().then(function () { return FS.readFile(picturePath); });
      picture.then(function (bytes) {
        return [new File([bytes], picturePath.split('/').pop(), { type: 'image/png' })];
      }, function () { return []; /* no picture: the text alone */ }).then(function (files) {
        const data = navigator.canShare && navigator.canShare({ text: text, files: files })
          ? { text: text, files: files } : { text: text };
        navigator.share(data).catch(copy);
      });
    },
    mayQuit: Module['quibBack'].mayLeave,
    ended: Module['quibBack'].leave,
    showViews: function () { document.getElementById('host-views').hidden = false; },
    hideViews: function () { document.getElementById('host-views').hidden = true; },
  };
})();
