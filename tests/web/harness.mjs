// What the browser tests share: the paths of the build, the phone they run
// on, the servers they start, and waits that follow the game's own progress.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import { execFileSync, spawn } from 'node:child_process';
import http from 'node:http';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webBuild = process.env.QUIB_WEB_BUILD || path.join(root, 'build-web');
// The files a host serves.
export const site = path.join(webBuild, 'site');

// A phone: 390 x 844 CSS pixels at devicePixelRatio 3, with touch.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

const children = [];

// Starts a server script and resolves with the first line matching `pattern`.
export function startServer(args, pattern) {
  const child = keep(spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] }));
  return new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = seen.match(pattern);
      if (match) resolve(match);
    });
    child.on('exit', (code) => reject(new Error(`${args[0]} exited with ${code}: ${seen}`)));
  });
}

// Keeps `child`, a server, to be stopped with the others.
export function keep(child) {
  children.push(child);
  return child;
}

// Stops every server kept.
function stopServers() {
  for (const child of children) child.kill();
}

// The development server over the site; resolves with its address.
async function serveSite() {
  const match = await startServer([path.join(root, 'programs/web/serve.py'), '--dir', site, '--port', '0'],
    /(http:\/\/127\.0\.0\.1:\d+)\//);
  return match[1];
}

// For a test file: the site served and chromium started before its tests,
// both ended after them. `base` (the site's address) and `browser` are set
// once the tests begin.
export function siteAndBrowser() {
  const opened = { base: null, browser: null };
  before(async () => {
    opened.base = await serveSite();
    opened.browser = await launchChromium();
  });
  after(async () => {
    await opened.browser?.close();
    stopServers();
  });
  return opened;
}

// Every wait follows the game's own progress: what it waits for must come
// within so many of the game's frames, and a wait fails on the clock only when
// the page stops stepping for kHungMs, or after kOverallMs in all. Both are far
// beyond what a loaded 2-core machine needs; only a hung page reaches them.
export const kHungMs = 120_000;
const kOverallMs = 600_000;
const kPollMs = 50;

// The steps the game has begun; 0 while the page is still loading. Any other
// failure (a crashed page, a probe gone) is thrown, so that it shows as what
// it is rather than as a hang.
export async function steps(page) {
  try {
    return await page.evaluate(() => {
      // The runtime is not ready yet.
      if (typeof Module === 'undefined' || !Module.calledRun) return 0;
      return JSON.parse(Module.ccall('quib_loop_counts', 'string', [], [])).steps;
    });
  } catch (error) {
    // A navigation replaced the page meanwhile.
    if (/Execution context was destroyed|navigation/i.test(error.message)) return 0;
    throw error;
  }
}

// Polls `check` until it gives something truthy, and returns that. Fails once
// a check made after the game had stepped `withinSteps` frames since the wait
// began still gives nothing, or once the game has hung; `what` (a text, or a
// function giving one) names what was awaited. The frame count is read before
// each check, as an unpaced game runs many frames while a check is made.
export async function waitUntil(page, what, check, withinSteps = Infinity) {
  const named = typeof what === 'function' ? what : () => what;
  const start = Date.now();
  const first = await steps(page);
  let last = first, lastStepAt = start;
  for (;;) {
    const now = await steps(page);
    const value = await check();
    if (value) return value;
    if (now !== last) {
      last = now;
      lastStepAt = Date.now();
    }
    if (now - first > withinSteps) assert.fail(`${named()}: not within ${withinSteps} frames (at frame ${now})`);
    if (Date.now() - lastStepAt > kHungMs) assert.fail(`${named()}: no frame for ${kHungMs} ms (at frame ${now})`);
    if (Date.now() - start > kOverallMs) assert.fail(`${named()}: not after ${kOverallMs} ms (at frame ${now})`);
    await new Promise((resolve) => setTimeout(resolve, kPollMs));
  }
}

// Lets the game run `count` more frames, or as many as a frames=N page has
// left. Watched inside the page at every display frame, so that a paced game
// runs hardly more than that meanwhile.
export async function waitForSteps(page, count) {
  const target = await page.evaluate((count) =>
    JSON.parse(Module.ccall('quib_loop_counts', 'string', [], [])).steps + count, count);
  await page.waitForFunction((target) => {
    const counts = JSON.parse(Module.ccall('quib_loop_counts', 'string', [], []));
    return counts.steps >= target || counts.framesUsedUp;
  }, target, { polling: 'raf', timeout: kOverallMs });
}

// Resolves once the game has drawn a frame with a running scene.
export async function waitForScene(page) {
  await waitUntil(page, 'the first frame',
    () => page.evaluate(() => performance.getEntriesByName('quib-first-frame').length > 0).catch(() => false));
}

// A new page of `context` at `url`, once the game has drawn its first frame;
// `logs` collects its console.
export async function openPage(context, url) {
  const page = await context.newPage();
  const logs = [];
  page.on('console', (message) => logs.push(message.text()));
  page.on('pageerror', (error) => logs.push('pageerror: ' + error.message));
  await page.goto(url);
  await waitForScene(page);
  return { page, logs };
}

// Waits until this version's service worker controls the page and has every
// file it keeps, then reloads: from then on the worker serves the page.
export async function installed(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitUntil(page, 'this version\'s files kept', () => page.evaluate(async () => {
    const names = await caches.keys();
    // The worker puts a version's list in last.
    return names.length === 1 && await (await caches.open(names[0])).match('version.json') !== undefined &&
      navigator.serviceWorker.controller !== null;
  }));
  await page.reload();
  await waitForScene(page);
}

// The result line round 1's replay ends on, as its script's comment gives it.
export const roundOneGoal = readFileSync(path.join(root, 'tests/replays/round_01.txt'), 'utf8')
  .match(/^# (result: goal frame=\d+ round=1)$/m)[1];

// The browser save's folder, as the page names it (Module.quibSaveDirectory,
// set by storage-access.js): read off that one statement, so that pages of
// the site that are not the game can look into the storage too.
const storageAccess = readFileSync(path.join(root, 'programs/web/storage-access.js'), 'utf8');
export const saveDirectory = storageAccess.match(/Module\['quibSaveDirectory'\] = '([^']+)'/)[1];
// The IndexedDB store of the save's files (Module.quibSaveStoreName), read the same way.
export const saveStoreName = storageAccess.match(/Module\['quibSaveStoreName'\] = '([^']+)'/)[1];

// The stored save file's row, read by SQLite itself from the bytes in
// IndexedDB, on any page of the site.
export async function storedRow(page) {
  const bytes = await page.evaluate(([directory, store]) => new Promise((resolve, reject) => {
    const opening = indexedDB.open(directory);
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const get = opening.result.transaction([store]).objectStore(store).get(directory + '/brimola.db');
      get.onsuccess = () => { resolve(Array.from(get.result.contents)); opening.result.close(); };
      get.onerror = () => reject(get.error);
    };
  }), [saveDirectory, saveStoreName]);
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'quib-web-save-')), 'brimola.db');
  writeFileSync(file, Buffer.from(bytes));
  const row = execFileSync('python3', ['-c',
    'import sqlite3, sys; print(*sqlite3.connect(sys.argv[1]).execute(' +
    '"select no, visit_cnt from user_table where id = 1").fetchone())', file]).toString().trim();
  const [no, visits] = row.split(' ').map(Number);
  return { no, visits };
}

// Another site, as a portal is: a page whose one frame, filling it, is the
// address in its query (?game=URL). `answer(request, response)` may serve a
// request itself first, and says so. Closed once the file's tests are done.
export async function startFramingSite(answer = () => false) {
  const server = await new Promise((resolve) => {
    const made = http.createServer((request, response) => {
      if (answer(request, response)) return;
      response.setHeader('Content-Type', 'text/html; charset=utf-8');
      response.end(`<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1">
        <body style="margin:0"><script>
        const frame = document.createElement('iframe');
        frame.src = new URLSearchParams(location.search).get('game');
        frame.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%;border:0';
        document.body.appendChild(frame);
      </script></body>`);
    });
    made.listen(0, '127.0.0.1', () => resolve(made));
  });
  after(() => {
    server.closeAllConnections();
    server.close();
  });
  return server;
}
