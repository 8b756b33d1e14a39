// The browser's back as the game's back key, as a phone's back is in the
// installed app: an entry of the page's own stands in the history in front
// of the game, and going back from it hands the game the back key (the path
// the keyboard's Escape takes) and puts the entry back. Where the back key
// ends the game (the title) the page leaves. Only as the page of its own tab
// or the installed app: in another site's frame the history is that site's.
// The entries are made from the player's first tap or key, as browsers pass
// over entries a page made without one. Two of them stand in front of the
// game, so that two backs at once (a second traversal already on its way
// before the page has put the first entry back) still land on the page's own.
(() => {
  const installed = ['standalone', 'fullscreen'].some((mode) => matchMedia('(display-mode: ' + mode + ')').matches);
  const ownsHistory = window.top === window || installed;
  let armed = false, ended = false;
  const kEntries = 2;

  // How many of the page's own entries the current one is (0: the game's first).
  function depth() { return (history.state && history.state.quibDepth) || 0; }
  function refill() {
    for (let d = depth() + 1; d <= kEntries; d++) history.pushState({ quibDepth: d }, '');
  }

  function backKey() {
    for (const type of ['keydown', 'keyup']) {
      window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', bubbles: true }));
    }
  }

  // A tab with no page before the game's stays; there the game starts again,
  // and the browser's next back is its own.
  function leavePage() {
    let left = false;
    window.addEventListener('pagehide', () => { left = true; }, { once: true });
    history.back();
    setTimeout(() => { if (!left) location.reload(); }, 1000);
  }

  if (ownsHistory) {
    const events = ['pointerup', 'keydown'];
    const arm = () => {
      events.forEach((name) => { window.removeEventListener(name, arm, true); });
      refill();
      armed = true;
    };
    events.forEach((name) => { window.addEventListener(name, arm, true); });
    // Read from where the history is now, not from the event: backs that
    // came at once may all have been taken before the first event's turn.
    window.addEventListener('popstate', () => {
      if (!armed) return;
      if (ended) {
        if (depth() === 0) leavePage();
        else history.go(-depth());
        return;
      }
      // Forward again onto the page's last entry.
      if (depth() === kEntries) return;
      backKey();
      refill();
    });
    // An ended game kept by the browser for its back and forward buttons starts again.
    window.addEventListener('pageshow', (event) => {
      if (event.persisted && ended) location.reload();
    });
  }

  Module['quibBack'] = {
    // Whether the game may end itself: the page can leave through its history.
    mayLeave() { return armed; },
    // The game ended itself: the page goes back to its first entry, and
    // from there to the page before.
    leave() {
      ended = true;
      if (depth() === 0) leavePage();
      else history.go(-depth());
    },
  };
})();
