// What the browser's storage keeps of a clear when things go wrong: a
// renderer that crashes right after the goal, and a storage quota that
// refuses the write. Run with the other browser tests by `make test-web`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { kHungMs, phone, roundOneGoal, saveDirectory, saveStoreName, siteAndBrowser, storedRow, waitForScene, waitUntil } from './harness.mjs';
import { waitForLayer } from './screen.mjs';

const opened = siteAndBrowser();

const roundOne = () => `${opened.base}/index.html?round=1&input=replays/round_01.txt&fast=1`;

// The paths the page's storage holds, read on a page of the site that is not the game.
async function storedPaths(page) {
  await page.goto(`${opened.base}/version.json`);
  return page.evaluate(([directory, store]) => new Promise((resolve, reject) => {
    const opening = indexedDB.open(directory);
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      if (!db.objectStoreNames.contains(store)) { db.close(); resolve([]); return; }
      const keys = db.transaction([store]).objectStore(store).getAllKeys();
      keys.onsuccess = () => { db.close(); resolve(keys.result); };
      keys.onerror = () => reject(keys.error);
    };
  }), [saveDirectory, saveStoreName]);
}

// As on the desktop, the goal's result is told once the clear is saved: a
// renderer that dies the moment the line is out loses neither the round
// opened nor the run kept.
test('a renderer crash right after the goal keeps the clear', async () => {
  const context = await opened.browser.newContext(phone);
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    // The crash is asked for from the console's event itself, as soon as the line is out.
    const told = new Promise((resolve) => page.on('console', (message) => {
      if (!message.text().startsWith('result:')) return;
      cdp.send('Page.crash').catch(() => { /* answered by the crash itself */ });
      resolve(message.text());
    }));
    const gone = new Promise((resolve) => page.on('crash', resolve));
    await page.goto(roundOne());
    await waitForScene(page);
    // Waited for on its own: the crashed page answers no more questions.
    const hung = new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error(`no result line and crash within ${kHungMs} ms`)), kHungMs).unref();
    });
    assert.equal(await Promise.race([told, hung]), roundOneGoal);
    await Promise.race([gone, hung]);

    const after = await context.newPage();
    assert.ok((await storedPaths(after)).includes(`${saveDirectory}/runs.txt`));
    assert.equal((await storedRow(after)).no, 2);
  } finally {
    await context.close();
  }
});

// A storage quota too small for the save: the write fails, the change
// waits in the page and is said so there, nothing tells it as stored, and
// once there is room again the waiting write lands by itself.
test('a write the quota refuses waits, is said on the page, and lands once there is room', async () => {
  const context = await opened.browser.newContext(phone);
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const origin = new URL(opened.base).origin;
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
    const messages = [];
    page.on('console', (message) => messages.push({ type: message.type(), text: message.text() }));
    await page.goto(roundOne());
    await waitForScene(page);
    const bar = () => page.evaluate(() => document.getElementById('save-notice')?.textContent ?? null);
    await waitUntil(page, 'the save notice', bar);
    assert.ok(messages.some((m) => m.type === 'error' && /^quib: cannot save to the browser storage: /.test(m.text)),
      JSON.stringify(messages));
    // The round is played and round select comes up, open as this visit
    // knows it; nothing says the clear is stored, and it is not.
    await waitForLayer(page, 'SelectLayer', 5000);
    assert.equal(messages.filter((m) => m.text.startsWith('result:')).length, 0);
    assert.ok(await bar());
    const elsewhere = await context.newPage();
    assert.ok(!(await storedPaths(elsewhere)).includes(`${saveDirectory}/brimola.db`));

    await cdp.send('Storage.overrideQuotaForOrigin', { origin });
    const told = await waitUntil(page, 'the result told once stored',
      () => messages.find((m) => m.text.startsWith('result:')));
    assert.equal(told.text, roundOneGoal);
    assert.equal(await bar(), null);
    assert.equal((await storedRow(elsewhere)).no, 2);
  } finally {
    await context.close();
  }
});

// Another tab holds the storage's lock while this one clears round 1, and
// this page goes before its turn comes: the clear it could not yet write is
// kept, and the next start, the lock gone, stores it with its own launch.
test('a clear still waiting for the lock when its page goes is stored by the next start', async () => {
  const context = await opened.browser.newContext(phone);
  try {
    const player = await context.newPage();
    const logs = [];
    player.on('console', (message) => logs.push(message.text()));
    // At the display's pace, so that the lock is taken well before the goal.
    await player.goto(`${opened.base}/index.html?round=1&input=replays/round_01.txt`);
    await waitForScene(player);
    await player.evaluate(() => Module.quibSaveStore.settled());

    const holder = await context.newPage();
    await holder.goto(`${opened.base}/version.json`);
    await holder.evaluate(() => new Promise((held) => {
      navigator.locks.request('quib-save', { mode: 'exclusive' },
        () => new Promise((release) => { window.releaseSave = release; held(); }));
    }));
    // Chromium paces the frames of the tab in front only.
    await player.bringToFront();
    await waitUntil(player, 'round select over the waiting clear', () => logs.includes('no:2'), 2000);
    await player.close();
    await holder.evaluate(() => window.releaseSave());

    const next = await context.newPage();
    await next.goto(`${opened.base}/index.html`);
    await waitForScene(next);
    await next.evaluate(() => Module.quibSaveStore.settled());
    assert.deepEqual(await storedRow(next), { no: 2, visits: 2 }, 'the clear and both launches');
    assert.equal(await next.evaluate(() => localStorage.getItem('quib-save-unwritten')), null);
  } finally {
    await context.close();
  }
});
