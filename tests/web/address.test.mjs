// What reaches the page from outside the player's hands: the query of a
// link anybody can make, and messages from other frames. Run with the other
// browser tests by `make test-web`.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium } from './browser.mjs';
import { phone, root, roundOneGoal, saveDirectory, saveStoreName, siteAndBrowser, startFramingSite, steps, waitForScene, waitForSteps, waitUntil } from './harness.mjs';
import { hasLayer, scene } from './screen.mjs';

const opened = siteAndBrowser();

// Another site: it serves an input script to any origin that asks, and a
// page whose one frame is the address in its query (?game=URL).
const requested = [];
const elsewhere = await startFramingSite((request, response) => {
  requested.push(request.url);
  if (!request.url.startsWith('/script.txt')) return false;
  response.setHeader('Access-Control-Allow-Origin', '*');
  response.end(readFileSync(path.join(root, 'tests/replays/round_01.txt')));
  return true;
});
const elsewhereBase = () => `http://localhost:${elsewhere.address().port}`;

// The note a start that cannot go on leaves in place of the splash's text;
// null while there is none.
const splashNote = (page) => page.evaluate(() => {
  const shown = document.querySelector('#splash p').textContent;
  return shown.startsWith('--') ? shown : null;
});

const loopCounts = (page) => page.evaluate(() => JSON.parse(Module.ccall('quib_loop_counts', 'string', [], [])));

// A save holding `no` as the highest open round, put in the page's storage
// as the game stores it.
async function storeSave(page, no) {
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'quib-web-seed-')), 'brimola.db');
  execFileSync('python3', ['-c', 'import sqlite3, sys\n' +
    'db = sqlite3.connect(sys.argv[1])\n' +
    'db.executescript(open(sys.argv[2]).read())\n' +
    'db.execute("insert into user_table values (1, ?, 3)", (int(sys.argv[3]),))\n' +
    'db.commit()', file, path.join(root, 'Resources/res/createTable.sql'), String(no)]);
  const bytes = Array.from(readFileSync(file));
  await page.evaluate(([bytes, directory, store]) => new Promise((resolve, reject) => {
    const opening = indexedDB.open(directory, 21);
    opening.onupgradeneeded = () => {
      opening.result.createObjectStore(store).createIndex('timestamp', 'timestamp', { unique: false });
    };
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const transaction = opening.result.transaction([store], 'readwrite');
      transaction.objectStore(store).put(
        { timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(bytes) }, directory + '/brimola.db');
      transaction.oncomplete = () => { opening.result.close(); resolve(); };
      transaction.onerror = () => reject(transaction.error);
    };
  }), [bytes, saveDirectory, saveStoreName]);
}

describe('on the site players open', () => {
  let player = null;
  before(async () => { player = await launchChromium({ playerSite: true }); });
  after(async () => { await player?.close(); });

  test('a link\'s query fetches no script or list, runs no faster and no shorter', async () => {
    const context = await player.newContext(phone);
    try {
      const page = await context.newPage();
      const fetched = [];
      page.on('request', (request) => fetched.push(request.url()));
      const promo = `https://127.0.0.1:${elsewhere.address().port}/list.json`;
      const script = `${elsewhereBase()}/script.txt`;
      requested.length = 0;
      await page.goto(`${opened.base}/index.html?round=1&fast=1&frames=30` +
        `&input=${encodeURIComponent(script)}&promo=${encodeURIComponent(promo)}`);
      await waitForScene(page);
      assert.ok(hasLayer(await scene(page), 'GameLayer'));
      // Past the frames the query asked for, still playing, at the display's pace.
      await waitForSteps(page, 60);
      const counts = await loopCounts(page);
      assert.equal(counts.framesUsedUp, false);
      assert.ok(counts.steps > 30);
      assert.ok(counts.steps <= 4 * counts.displayFrames, JSON.stringify(counts));
      assert.deepEqual(fetched.filter((url) => /(script.txt|list.json)$/.test(new URL(url).pathname)), []);
      assert.deepEqual(requested, []);
    } finally {
      await context.close();
    }
  });

  test('a round the save has not opened is refused as a bad value is; an open one plays', async () => {
    const cases = [
      { stored: null, round: '2', refused: true },
      { stored: 2, round: '3', refused: true },
      { stored: 2, round: '2', refused: false },
      { stored: 21, round: '20', refused: false },
      { stored: 2, round: '1%00', refused: true },
    ];
    for (const c of cases) {
      const context = await player.newContext(phone);
      try {
        const page = await context.newPage();
        if (c.stored !== null) {
          // A file of the site that is not the game, so nothing else writes the save meanwhile.
          await page.goto(`${opened.base}/version.json`);
          await storeSave(page, c.stored);
        }
        await page.goto(`${opened.base}/index.html?round=${c.round}`);
        const what = `round=${c.round} with ${c.stored ?? 'no save'}`;
        if (c.refused) {
          const note = await waitUntil(page, `${what} refused`, () => splashNote(page));
          assert.match(note, /^--round /, what);
          assert.equal((await loopCounts(page)).steps, 0, what);
        } else {
          await waitForScene(page);
          assert.ok(hasLayer(await scene(page), 'GameLayer'), what);
        }
      } finally {
        await context.close();
      }
    }
  });
});

// The unpaced loop schedules its steps as messages to its own window; those
// another frame posts, whatever they hold, are nobody's to run.
test('messages from another frame reach none of the page\'s handlers', async () => {
  const context = await opened.browser.newContext(phone);
  try {
    const page = await context.newPage();
    const messages = [];
    page.on('console', (message) => messages.push(message.text()));
    page.on('pageerror', (error) => messages.push('pageerror: ' + error.message));
    const game = `${opened.base}/index.html?round=1&input=replays/round_01.txt&fast=1&frames=3000`;
    await page.goto(`${elsewhereBase()}/?game=${encodeURIComponent(game)}`);
    const frame = await waitUntil(page, 'the game\'s frame', () => page.frames().find((f) => f !== page.mainFrame()));
    await waitForScene(frame);
    await page.evaluate(() => {
      const game = window.frames[0];
      for (let i = 0; i < 20000; ++i) {
        game.postMessage(['setimmediate', { target: 'setimmediate' }, null, 'changed'][i % 4], '*');
      }
    });
    const result = await waitUntil(frame, 'a result line', () => messages.find((m) => m.startsWith('result:')));
    assert.equal(result, roundOneGoal);
    assert.ok(await steps(frame) > 0);
    assert.deepEqual(messages.filter((m) => m.startsWith('pageerror') || /TypeError/.test(m)), []);
  } finally {
    await context.close();
  }
});
