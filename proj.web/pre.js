// Runs inside the module before the game starts: the page's query string
// becomes the program's arguments, an input script named there is fetched
// into the file system, and the writable directory is mounted on IndexedDB
// and loaded from it. Module.quibHost is what the game asks of the page.
(function () {
  const query = new URLSearchParams(location.search);
  const args = [];
  for (const name of ['round', 'frames']) {
    if (query.has(name)) args.push('--' + name, query.get(name));
  }
  if (query.has('promo')) args.push('--promo-url', query.get('promo'));
  if (query.get('fast') === '1') args.push('--fast');
  if (query.has('input')) args.push('--input', '/input.txt');
  Module['arguments'] = args;

  // The packed resources' loader has put its own step here already.
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('quib-save');
    FS.syncfs(true, function (error) {
      if (error) console.error('quib: cannot load the save directory: ' + error);
      removeRunDependency('quib-save');
    });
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

  // One write-through at a time; writes that come meanwhile are folded into
  // one more after it.
  let persisting = false, again = false;
  function persist() {
    if (persisting) { again = true; return; }
    persisting = true;
    FS.syncfs(false, function (error) {
      if (error) console.error('quib: cannot save to the browser storage: ' + error);
      persisting = false;
      if (again) { again = false; persist(); }
      else if (Module['onPersisted']) Module['onPersisted']();
    });
  }

  Module['quibHost'] = {
    persist: persist,
    openInNewTab: function (url) { window.open(url, '_blank', 'noopener'); },
    share: function (text, picturePath) {
      const copy = function () {
        if (navigator.clipboard) navigator.clipboard.writeText(text).catch(function () {});
      };
      if (!navigator.share) { copy(); return; }
      let files = [];
      try {
        const bytes = FS.readFile(picturePath);
        files = [new File([bytes], picturePath.split('/').pop(), { type: 'image/png' })];
      } catch (e) { /* no picture: the text alone */ }
      const data = navigator.canShare && navigator.canShare({ text: text, files: files })
        ? { text: text, files: files } : { text: text };
      navigator.share(data).catch(copy);
    },
    showViews: function () { document.getElementById('host-views').hidden = false; },
    hideViews: function () { document.getElementById('host-views').hidden = true; },
  };
})();
