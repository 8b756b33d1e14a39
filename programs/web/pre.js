// Runs inside the module before the game starts: the page's query string
// becomes the program's arguments, the resource packs the page downloads
// and an input script named there go into the file system, and the writable
// directory is loaded from the storage storage-access.js chose
// (save-store.js). Module.quibHost is what the game asks of the page.
(() => {
  Module['quibScriptLoaded']();
  // Only the page's own window posts to it (the loop's unpaced steps come
  // as its own messages): a message from another frame or an opener reaches
  // no handler of the page.
  window.addEventListener('message', (event) => {
    if (event.source !== window) event.stopImmediatePropagation();
  }, true);

  const query = new URLSearchParams(location.search);
  // A link is anybody's: on the site players open, its query may only start
  // an open round. The options that feed the game other input or another
  // promotion list, or run it unpaced, are for the browser tests, which
  // switch them on before any script of the page runs.
  const testing = window['quibTestOptions'] === true;
  const testOnly = ['input', 'fast', 'frames', 'promo'];
  // A NUL would end the value where the program reads it ("1%00" as 1);
  // the replacement character keeps it whole, and so refused.
  function value(name) { return query.get(name).replace(/\0/g, '\uFFFD'); }
  const args = [];
  if (!testing) {
    const ignored = testOnly.filter((name) => query.has(name));
    if (ignored.length) console.log('quib: options for tests only, not taken here: ' + ignored.join(', '));
    args.push('--open-rounds-only');
  }
  if (query.has('round')) args.push('--round', value('round'));
  if (testing) {
    if (query.has('frames')) args.push('--frames', value('frames'));
    if (query.has('promo')) args.push('--promo-url', value('promo'));
    if (query.get('fast') === '1') args.push('--fast');
    if (query.has('input')) args.push('--input', '/input.txt');
  }
  // A shared run: index.html#run=... It is watched once: a reload, or a
  // later visit from the home screen, starts the game as usual.
  if (location.hash.startsWith('#run=')) {
    args.push('--watch', location.hash);
    history.replaceState(history.state, '', location.pathname + location.search);
  }
  Module['arguments'] = args;

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(() => {
    addRunDependency('quib-packs');
    Module['quibPacks'].then((packs) => {
      packs.forEach(writePack);
      removeRunDependency('quib-packs');
    }, () => { /* the splash says so; the game cannot start */ });
    // The rest of the pictures comes while the first screens show; a page
    // that opens on a round (its own, or a shared run's) waits for them.
    const later = Module['quibLaterPictures'].then(writePack, (error) => {
      console.error('quib: cannot fetch the rest of the pictures: ' + error);
    }).then(() => {
      // Pictures the game asked for meanwhile wait for these (or, if they
      // never came, give up waiting).
      Module['quibLaterPicturesIn'] = true;
      if (runtimeInitialized) Module['_quib_pictures_arrived']();
    });
    if (query.has('round') || args.includes('--watch')) {
      addRunDependency('quib-later-pictures');
      later.then(() => { removeRunDependency('quib-later-pictures'); });
    }
    addRunDependency('quib-save');
    Module['quibStorage'].ready.then((chosen) => {
      if (!chosen) return FS.mkdir(Module['quibSaveDirectory']);
      keepIn(chosen);
      return quibSaveStore.load();
    }).catch((error) => {
      console.error('quib: cannot load the save directory: ' + error);
    }).finally(() => { removeRunDependency('quib-save'); });
    if (testing && query.has('input')) {
      addRunDependency('quib-input');
      fetch(new URL(query.get('input'), location.href))
        .then((response) => {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.text();
        })
        .then((text) => { FS.writeFile('/input.txt', text); })
        .catch((error) => { console.error('quib: cannot fetch the input script: ' + error); })
        .finally(() => { removeRunDependency('quib-input'); });
    }
  });

  function writePack(pack) {
    for (const entry of pack.table) {
      const path = entry[0], offset = entry[1], size = entry[2];
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, pack.bytes.subarray(offset, offset + size), { canOwn: true });
    }
  }

  // A short line over the game that goes by itself.
  let noticeTimer = 0;
  function notice(text) {
    let line = document.getElementById('quib-notice');
    if (!line) {
      line = document.createElement('div');
      line.id = 'quib-notice';
      line.setAttribute('role', 'status');
      line.style.cssText = 'position:fixed;left:50%;top:12%;transform:translateX(-50%);' +
        'max-width:90vw;padding:.6em 1em;border-radius:.5em;background:rgba(0,0,0,.75);' +
        'color:#fff;font:bold 15px sans-serif;text-align:center;z-index:10;pointer-events:none';
      document.body.appendChild(line);
    }
    line.textContent = text;
    line.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { line.hidden = true; }, 4000);
  }

  // A run's address as the game makes it names the site it was built for;
  // shared from here it opens this very page, without the tests' options.
  function onThisPage(url) {
    const at = url.indexOf('#');
    if (at < 0) return url;
    const here = new URL(location.href);
    here.search = '';
    here.hash = url.slice(at);
    return here.href;
  }

  // The storage the writable directory is kept in (storage-access.js);
  // none until the browser gives one: the directory lasts for the visit.
  let storage = null;
  function keepIn(chosen) {
    storage = chosen;
    Module['quibIndexedDB'] = () => chosen.indexedDB;
    Module['quibLocks'] = () => chosen.locks;
  }
  // Storage given later, from a tap: an empty one takes the visit's
  // progress; a save already there is loaded as the game starts, so the page
  // starts again, once (a browser that asks for a tap on every load then
  // keeps the visit apart rather than overwrite that save).
  const restartedForSave = window.name === 'quib-restarted-for-save';
  if (restartedForSave) window.name = '';
  Module['quibStorage'].onGranted = (granted) => {
    if (!granted.saved) {
      keepIn(granted);
      quibSaveStore.change(() => {});
    } else if (!restartedForSave) {
      window.name = 'quib-restarted-for-save';
      location.reload();
    } else {
      console.log('quib: storage: a save is there, kept apart; progress is kept for this visit only');
    }
  };

  Module['quibHost'] = {
    // The class name of the screen the game shows now ("SelectLayer").
    screenShown(name) { Module['quibScreen'] = name; },
    changeFiles() {
      const run = () => { Module['_eng_host_run_file_changes'](); };
      if (storage) quibSaveStore.change(run);
      else run();
    },
    keepFiles: quibSaveStore.keep,
    // The visit's own files, kept nowhere, are as kept as they will be.
    whenFilesKept() {
      if (storage) quibSaveStore.whenKept();
      else Module['_eng_host_run_when_files_kept']();
    },
    notice: notice,
    // A start that cannot go on (a bad query value), where the splash says
    // what the page is doing.
    showProblem(text) {
      const line = document.querySelector('#splash p');
      if (line) line.textContent = text;
    },
    openInNewTab(url) { window.open(url, '_blank', 'noopener'); },
    share(text, picturePath, runUrl) {
      const url = runUrl ? onThisPage(runUrl) : '';
      const copy = () => {
        if (!navigator.clipboard) return;
        navigator.clipboard.writeText(url ? text + '\n' + url : text).then(() => {
          notice(url ? 'リプレイのリンクをコピーしました' : '投稿をコピーしました');
        }, () => {});
      };
      if (!navigator.share) { copy(); return; }
      // A post's picture is fetched when it is shared; the pack holds an
      // empty file in its place.
      const later = quibFiles.onDemand[picturePath];
      const picture = later
        ? fetch(later).then((response) => {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.arrayBuffer();
        }).then((buffer) => new Uint8Array(buffer))
        : Promise.resolve().then(() => FS.readFile(picturePath));
      picture.then((bytes) => [new File([bytes], picturePath.split('/').pop(), { type: 'image/png' })], () => [] /* no picture: the text alone */).then((files) => {
        const data = { text: text };
        if (url) data.url = url;
        if (navigator.canShare && navigator.canShare(Object.assign({ files: files }, data))) data.files = files;
        // A player who cancels the sheet has said no: the clipboard stays theirs.
        navigator.share(data).catch((error) => {
          if (!error || error.name !== 'AbortError') copy();
        });
      });
    },
    mayQuit: Module['quibBack'].mayLeave,
    ended: Module['quibBack'].leave,
    showViews() { document.getElementById('host-views').hidden = false; },
    hideViews() { document.getElementById('host-views').hidden = true; },
  };
})();
