// The game in a frame of another site's page, as a portal shows it: a page
// on localhost holding the game served from 127.0.0.1. Run with the other
// browser tests by `make test-web`.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchPartitionedProfile } from './browser.mjs';
import { openPage, phone, siteAndBrowser, startFramingSite, steps, storedRow, waitForScene, waitForSteps, waitUntil } from './harness.mjs';
import { nodes, scene, shown, tapButton, waitForLayer } from './screen.mjs';

const opened = siteAndBrowser();

// The portal: a page on another site whose one frame, filling it, is the
// address in its query (?game=URL).
const portal = await startFramingSite();

function portalAddress(query = '') {
  const game = `${opened.base}/index.html${query}`;
  return `http://localhost:${portal.address().port}/?game=${encodeURIComponent(game)}`;
}

// The console of `page` and its frames: the pages' own calls carry
// arguments, the browser's notes (its storage access refusals among them) none.
function listen(page) {
  const messages = [];
  page.on('console', (message) => messages.push({
    type: message.type(), text: message.text(), ours: message.args().length > 0,
  }));
  page.on('pageerror', (error) => messages.push({ type: 'error', text: 'pageerror: ' + error.message, ours: true }));
  return messages;
}

// Opens the portal on `page`; resolves with the game's frame once it draws.
async function openPortal(page, query) {
  await page.goto(portalAddress(query));
  const frame = await waitUntil(page, 'the game\'s frame', () => page.frames().find((f) => f !== page.mainFrame()));
  await waitForScene(frame);
  return frame;
}

const ours = (messages, pattern) => messages.filter((m) => m.ours && pattern.test(m.text));
const complaints = (messages) => messages.filter((m) => m.ours && (m.type === 'error' || m.type === 'warning'));

// Whether round 1 shows as cleared on round select, reached from the title.
async function roundOneCleared(page, frame) {
  await shown(frame, 'TitleLayer');
  await tapButton(page, 'title_btn_start.png', frame);
  await waitForLayer(frame, 'SelectLayer');
  const tree = await scene(frame);
  return nodes(tree, (n) => n.image === 'select_btn_key.png').length === 18;
}

describe('in another site\'s frame', () => {
  test('with storage refused the game plays, says so once outside the game, logs why, and throws nothing', async () => {
    const context = await opened.browser.newContext(phone);
    try {
      const page = await context.newPage();
      const messages = listen(page);
      const frame = await openPortal(page, '?round=1&input=replays/round_01.txt&fast=1&frames=3000');
      const result = await waitUntil(frame, 'a result line', () => messages.find((m) => m.text.startsWith('result:')));
      assert.match(result.text, /^result: goal /);
      assert.equal(ours(messages, /^quib: storage: this frame's IndexedDB refused/).length, 1);

      const notice = () => frame.evaluate(() => [...document.querySelectorAll('#storage-notice')].map((bar) => {
        const link = bar.querySelector('a');
        return { href: link.href, target: link.target, text: bar.textContent };
      }));
      assert.deepEqual((await notice()).map(({ href, target }) => ({ href, target })),
        [{ href: `${opened.base}/index.html`, target: '_blank' }]);

      // The first tap asks for storage access, which the browser refuses
      // here: said in the log, once, and the notice stays the one there.
      // A tap on the notice's text, away from the game's buttons.
      const historyBefore = await page.evaluate(() => history.length);
      await page.touchscreen.tap(20, 8);
      await waitUntil(frame, 'the access refused', () => ours(messages, /^quib: storage: access refused/).length > 0);
      assert.equal((await notice()).length, 1);
      // The portal's history stays the portal's: the game made no entry, and
      // its back key cannot end it.
      assert.equal(await page.evaluate(() => history.length), historyBefore);
      assert.equal(await frame.evaluate(() => Module.quibHost.mayQuit()), false);

      await frame.click('#storage-notice button');
      assert.deepEqual(await notice(), []);
      assert.deepEqual(complaints(messages), []);
    } finally {
      await context.close();
    }
  });

  test('the frame\'s size decides the canvas, and it follows the frame', async () => {
    const context = await opened.browser.newContext(phone);
    try {
      const page = await context.newPage();
      const frame = await openPortal(page, '');
      // The design area fitted whole in a frame of W x H CSS pixels, its
      // drawing buffer of the same shape and no more than the 2x art's pixels.
      const fitsIn = (width, height) => frame.evaluate(([width, height]) => {
        const box = Module.canvas.getBoundingClientRect();
        const scale = Math.min(width / 320, height / 568);
        const buffer = [Module.canvas.width, Module.canvas.height];
        return Math.abs(box.width - 320 * scale) <= 1 && Math.abs(box.height - 568 * scale) <= 1 &&
          Math.abs(buffer[0] / buffer[1] - 320 / 568) < 0.02 && buffer[0] <= 641;
      }, [width, height]);
      await waitUntil(frame, 'the canvas fitted to the 390 x 844 frame', () => fitsIn(390, 844), 120);
      await page.evaluate(() => { Object.assign(document.querySelector('iframe').style, { width: '300px', height: '400px' }); });
      await waitUntil(frame, 'the canvas fitted to the 300 x 400 frame', () => fitsIn(300, 400), 120);
    } finally {
      await context.close();
    }
  });

  test('a round stands still while the portal hides its frame, and goes on once shown', async () => {
    const context = await opened.browser.newContext(phone);
    try {
      const page = await context.newPage();
      const frame = await openPortal(page, '?round=1');
      await waitForSteps(frame, 30);
      const display = (value) => page.evaluate((value) => { document.querySelector('iframe').style.display = value; }, value);
      // The portal's own display frames measure the while.
      const portalFrames = (count) => page.evaluate((count) => new Promise((resolve) => {
        const next = () => (--count > 0 ? requestAnimationFrame(next) : resolve());
        requestAnimationFrame(next);
      }), count);
      await display('none');
      await portalFrames(5);
      const hidden = await steps(frame);
      await portalFrames(60);
      assert.equal(await steps(frame), hidden);
      await display('block');
      await waitUntil(frame, 'the round going on', async () => (await steps(frame)) > hidden);
    } finally {
      await context.close();
    }
  });

  // Where the browser gives the frame storage, a round cleared there is
  // still cleared after the portal's page is reloaded: storage partitioned
  // to the portal, and the game's own site's storage through a storage
  // access the player allowed on an earlier visit (recorded in the profile
  // as the browser records it; the automation's own permission for it,
  // Browser.setPermission, only makes the request resolve: this chromium
  // then refuses the frame's storage handle).
  // A phone's browser with storage partitioning, `granted` or not the game's
  // storage access in portals on localhost.
  function portalProfile(granted) {
    const profile = mkdtempSync(path.join(tmpdir(), 'quib-web-portal-'));
    if (granted) {
      mkdirSync(path.join(profile, 'Default'));
      const exception = 'http://127.0.0.1:*,http://localhost:*';
      writeFileSync(path.join(profile, 'Default/Preferences'), JSON.stringify(
        { profile: { content_settings: { exceptions: { storage_access: { [exception]: { setting: 1 } } } } } }));
    }
    return launchPartitionedProfile(profile, phone);
  }

  // Only the game's own site's storage is the one its own page sees.
  const kept = [
    { name: 'partitioned to the portal', granted: false, log: /^quib: storage: the save is kept in this frame's IndexedDB$/ },
    { name: 'the game\'s own, by storage access', granted: true, log: /^quib: storage: access granted: / },
  ];
  for (const { name, granted, log } of kept) {
    test(`progress kept in storage ${name} survives a reload of the portal`, async () => {
      const context = await portalProfile(granted);
      try {
        const page = context.pages()[0] || await context.newPage();
        const messages = listen(page);
        let frame = await openPortal(page, '?round=1&input=replays/round_01.txt&fast=1&frames=3000');
        const result = await waitUntil(frame, 'a result line', () => messages.find((m) => m.text.startsWith('result:')));
        assert.match(result.text, /^result: goal /);
        await waitForLayer(frame, 'SelectLayer');
        await frame.evaluate(() => Module.quibSaveStore.settled());
        assert.equal(ours(messages, log).length, 1);
        messages.length = 0;
        frame = await openPortal(page, '');
        assert.equal(await roundOneCleared(page, frame), true, 'round 1 cleared, round 2 open');
        assert.equal(ours(messages, log).length, 1);
        assert.equal(await frame.evaluate(() => document.querySelectorAll('#storage-notice').length), 0);
        assert.deepEqual(complaints(messages), []);

        const own = await context.newPage();
        await own.goto(`${opened.base}/index.html`);
        await waitForScene(own);
        // A launch counted before opens on the title; a first one on how-to-play.
        await waitForLayer(own, granted ? 'TitleLayer' : 'HelpLayer');
      } finally {
        await context.close();
      }
    });
  }

  // The frame given the game's own storage and a tab of the game's own share
  // one save as two tabs do: the tab, having loaded it earlier and frozen
  // while the frame clears a round, keeps that clear when it writes its own.
  test('a frame with storage access and a tab of the game\'s own keep each other\'s progress', async () => {
    const context = await portalProfile(true);
    try {
      // Round 1 cleared first: round 2 is then the newest open round.
      const first = await openPage(context, `${opened.base}/index.html?round=1&input=replays/round_01.txt&fast=1&frames=4000`);
      await waitUntil(first.page, 'round 1 cleared', () => first.logs.includes('result: goal frame=969 round=1'));
      await first.page.evaluate(() => Module.quibSaveStore.settled());
      await first.page.close();

      const tab = await openPage(context, `${opened.base}/index.html?round=1&input=replays/round_01.txt&frames=4000`);
      await waitUntil(tab.page, 'the tab playing', async () => (await steps(tab.page)) >= 60);
      await tab.page.evaluate(() => Module.quibSaveStore.settled());
      const lifecycle = await context.newCDPSession(tab.page);
      await lifecycle.send('Page.enable');
      await lifecycle.send('Page.setWebLifecycleState', { state: 'frozen' });

      const page = await context.newPage();
      const messages = listen(page);
      const frame = await openPortal(page, '?round=2&input=replays/round_02.txt&fast=1&frames=4000');
      await waitUntil(frame, 'result of round 2', () => messages.find((m) => m.text.startsWith('result: goal')));
      await frame.evaluate(() => Module.quibSaveStore.settled());

      await lifecycle.send('Page.setWebLifecycleState', { state: 'active' });
      await tab.page.bringToFront();
      await waitUntil(tab.page, 'the tab\'s goal', () => tab.logs.includes('result: goal frame=969 round=1'));
      await tab.page.evaluate(() => Module.quibSaveStore.settled());
      assert.deepEqual(await storedRow(tab.page), { no: 3, visits: 3 }, 'round 3 open: the frame\'s clear kept');
    } finally {
      await context.close();
    }
  });
});
