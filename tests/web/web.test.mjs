// The web build in the system's headless chromium, on a phone-sized touch
// screen, against the page served from 127.0.0.1. Run by `make test-web`
// (part of `make test`): node --test tests/web/
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webBuild = process.env.QUIB_WEB_BUILD || path.join(root, 'build-web');
const screens = path.join(webBuild, 'screens');
const replays = path.join(root, 'tests/replays');

// A phone: 390 x 844 CSS pixels at devicePixelRatio 3, with touch.
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const design = { width: 320, height: 568 };

let browser, pageServer, base;
const children = [];

// Starts a server script and resolves with the first line matching `pattern`.
function startServer(args, pattern) {
  const child = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
  children.push(child);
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

before(async () => {
  mkdirSync(screens, { recursive: true });
  const match = await startServer([path.join(root, 'proj.web/serve.py'), '--dir', webBuild, '--port', '0'],
    /(http:\/\/127\.0\.0\.1:\d+)\//);
  base = match[1];
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  for (const child of children) child.kill();
});

// A fresh phone (its own storage) with the page open; `logs` collects the console.
async function openPhone(query = '', options = {}) {
  const context = await browser.newContext({ ...phone, ...options });
  const page = await context.newPage();
  const logs = [];
  page.on('console', (message) => logs.push(message.text()));
  page.on('pageerror', (error) => logs.push('pageerror: ' + error.message));
  await page.goto(`${base}/index.html${query}`);
  await waitForScene(page);
  return { context, page, logs };
}

// Every wait follows the game's own progress: what it waits for must come
// within so many of the game's frames, and a wait fails on the clock only when
// the page stops stepping for kHungMs, or after kOverallMs in all. Both are far
// beyond what a loaded 2-core machine needs; only a hung page reaches them.
const kHungMs = 120_000;
const kOverallMs = 600_000;
const kPollMs = 50;

// The steps the game has begun; 0 while the page is still loading.
async function steps(page) {
  try {
    return await page.evaluate(() => {
      try {
        return JSON.parse(Module.ccall('quib_loop_counts', 'string', [], [])).steps;
      } catch {
        return 0;  // the runtime is not ready yet
      }
    });
  } catch {
    return 0;  // a navigation replaced the page meanwhile
  }
}

// Polls `check` until it gives something truthy, and returns that. Fails once
// the game has stepped `withinSteps` frames since the wait began without it,
// or has hung; `what` (a text, or a function giving one) names what was awaited.
async function waitUntil(page, what, check, withinSteps = Infinity) {
  const named = typeof what === 'function' ? what : () => what;
  const start = Date.now();
  const first = await steps(page);
  let last = first, lastStepAt = start;
  for (;;) {
    const value = await check();
    if (value) return value;
    const now = await steps(page);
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

// Lets the game run `count` more frames. Watched inside the page at every
// display frame, so that a paced game runs hardly more than that meanwhile.
async function waitForSteps(page, count) {
  const target = await page.evaluate((count) => JSON.parse(Module.ccall('quib_loop_counts', 'string', [], [])).steps + count, count);
  await page.waitForFunction((target) => JSON.parse(Module.ccall('quib_loop_counts', 'string', [], [])).steps >= target, target,
    { polling: 'raf', timeout: kOverallMs });
}

// Resolves once the game has drawn a frame with a running scene.
async function waitForScene(page) {
  await waitUntil(page, 'the first frame',
    () => page.evaluate(() => performance.getEntriesByName('quib-first-frame').length > 0).catch(() => false));
}

// Resolves once everything the game has written so far is in the browser's storage.
async function waitForWriteThrough(page) {
  await page.evaluate(() => {
    window.quibWrittenThrough = false;
    Module.onPersisted = () => { window.quibWrittenThrough = true; };
    Module.quibHost.persist();
  });
  await waitUntil(page, 'the save written through', () => page.evaluate(() => window.quibWrittenThrough));
}

// Opens the page again on the same phone, a later launch, once the earlier
// one's writes (its launch count above all) are in the browser's storage.
async function relaunch(page, query = '') {
  await waitForWriteThrough(page);
  await page.goto(`${base}/index.html${query}`);
  await waitForScene(page);
}

async function scene(page) {
  return JSON.parse(await page.evaluate(() => Module.ccall('quib_scene_json', 'string', [], [])));
}

function nodes(tree, wanted, found = []) {
  if (wanted(tree)) found.push(tree);
  for (const child of tree.children || []) nodes(child, wanted, found);
  return found;
}

function hasLayer(tree, type) {
  return nodes(tree, (n) => n.type === type).length > 0;
}

// Waits until the running scene holds a layer of `type`: any screen change
// and its fade take far fewer frames than `withinSteps`.
async function waitForLayer(page, type, withinSteps = 600) {
  await waitUntil(page, `no ${type}`, async () => hasLayer(await scene(page), type), withinSteps);
}

// Where a design point (origin bottom left) is on the page, in CSS pixels:
// the design area is scaled whole into the viewport and centred.
function toPage(x, y) {
  const { width, height } = phone.viewport;
  const scale = Math.min(width / design.width, height / design.height);
  const left = (width - design.width * scale) / 2;
  const bottom = (height - design.height * scale) / 2;
  return { x: left + x * scale, y: height - (bottom + y * scale) };
}

// The touch screen: `points` are all fingers down after the event, so a
// finger missing from the last set is lifted. One DevTools session per page
// keeps the fingers between calls.
const sessions = new WeakMap();
async function touches(page, type, points) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  const touchPoints = points.map(({ id, x, y }) => ({ id, ...toPage(x, y) }));
  await sessions.get(page).send('Input.dispatchTouchEvent', { type, touchPoints });
}

async function tap(page, x, y) {
  const at = toPage(x, y);
  await page.touchscreen.tap(at.x, at.y);
}

async function centreOf(page, image) {
  const found = nodes(await scene(page), (n) => n.image === image && n.type === 'ImageButton');
  assert.ok(found.length > 0, `no button ${image}`);
  return found[0].screen;
}

async function tapButton(page, image) {
  const { x, y } = await centreOf(page, image);
  await tap(page, x, y);
}

async function shoot(page, name) {
  await page.screenshot({ path: path.join(screens, `${name}.png`) });
}

function resultLine(logs) {
  return logs.find((line) => line.startsWith('result:'));
}

// The round's result line; a page given frames=N prints one (result: none)
// when they run out, which bounds the wait.
async function waitForResult(page, logs) {
  return waitUntil(page, () => `no result line (last lines: ${logs.slice(-5)})`, () => resultLine(logs));
}

function playerX(tree) {
  const [player] = nodes(tree, (n) => n.type === 'Player');
  assert.ok(player, 'no player on the play screen');
  return player.screen.x;
}

// --- replays ---

// Drawn at devicePixelRatio 1: the same art set (the frame is still over the
// high-resolution threshold) at a ninth of the pixels, which keeps the
// software GL of a headless machine from setting the pace.
describe('replays in the browser', { concurrency: 2 }, () => {
  for (const file of readdirSync(replays).filter((f) => /^round_\d+\.txt$/.test(f)).sort()) {
    const text = readFileSync(path.join(replays, file), 'utf8');
    const expected = text.match(/^# (result: goal frame=\d+ round=(\d+))$/m);
    test(`${file} reaches its goal on the desktop's frame`, async () => {
      assert.ok(expected, `${file} names no expected result`);
      const { context, page, logs } = await openPhone(
        `?round=${expected[2]}&input=replays/${file}&fast=1&frames=4000`, { deviceScaleFactor: 1 });
      try {
        assert.equal(await waitForResult(page, logs), expected[1]);
      } finally {
        await context.close();
      }
    });
  }
});

// --- the play screen under real touches ---

// Which way the character drifts over the next 9 frames: below 0 left, above 0 right.
async function drift(page) {
  const from = playerX(await scene(page));
  await waitForSteps(page, 9);
  return playerX(await scene(page)) - from;
}

// Whether it swings round to drift that way (sign -1 or 1); it does within a
// few hundred ms of game time, and the wait allows ten times that.
async function turnsTo(page, sign) {
  for (const first = await steps(page); (await steps(page)) - first < 180;) {
    if (Math.sign(await drift(page)) === sign) return true;
  }
  return false;
}

describe('play screen touches', () => {
  test('a finger held on the left half of the band moves the character left', async () => {
    const { context, page } = await openPhone('?round=1');
    try {
      await waitForSteps(page, 18);
      const start = playerX(await scene(page));
      await touches(page, 'touchStart', [{ id: 7, x: 60, y: 40 }]);
      await waitForSteps(page, 30);
      const held = playerX(await scene(page));
      await shoot(page, 'play-steering');
      await touches(page, 'touchEnd', []);
      assert.ok(held < start - 5, `character at ${held}, started at ${start}`);
    } finally {
      await context.close();
    }
  });

  test('the finger that began last steers, and lifting the other keeps it steering', async () => {
    const { context, page } = await openPhone('?round=1');
    try {
      await waitForSteps(page, 18);
      const left = { id: 1, x: 60, y: 40 }, right = { id: 2, x: 260, y: 40 };
      await touches(page, 'touchStart', [left]);
      await waitForSteps(page, 6);
      assert.ok(await drift(page) < 0, 'one finger on the left steers left');
      await touches(page, 'touchStart', [left, right]);
      assert.ok(await turnsTo(page, 1), 'the second finger, on the right, takes over');
      await touches(page, 'touchMove', [right]);  // the first finger lifts
      assert.ok(await drift(page) > 0, 'the second finger still steers right');
      await touches(page, 'touchEnd', []);
    } finally {
      await context.close();
    }
  });

  test('with Right held, a tap of Left steers left and then right again', async () => {
    const { context, page } = await openPhone('?round=1');
    try {
      await waitForSteps(page, 18);
      await page.keyboard.down('ArrowRight');
      assert.ok(await turnsTo(page, 1), 'Right steers right');
      await page.keyboard.down('ArrowLeft');
      assert.ok(await turnsTo(page, -1), 'Left, pressed last, takes over');
      await page.keyboard.up('ArrowLeft');
      assert.ok(await turnsTo(page, 1), 'Right, still held, steers again');
      await page.keyboard.up('ArrowRight');
    } finally {
      await context.close();
    }
  });
});

// --- screens, taps, the save file and the promotion strip ---

describe('screens', () => {
  test('first launch opens how-to-play; a tap goes on to the title', async () => {
    const { context, page } = await openPhone();
    try {
      await waitForLayer(page, 'HelpLayer');
      await waitForSteps(page, 30);
      await shoot(page, 'help');
      await tap(page, 160, 40);
      await waitForLayer(page, 'TitleLayer');
    } finally {
      await context.close();
    }
  });

  test('a cleared round and the launch count survive a reload', async () => {
    const { context, page, logs } = await openPhone('?round=1&input=replays/round_01.txt&fast=1&frames=4000');
    try {
      assert.equal(await waitForResult(page, logs), 'result: goal frame=969 round=1');
      // A cleared round goes on to round select.
      await waitForLayer(page, 'SelectLayer');
      await relaunch(page);
      // A counted earlier launch makes this one open on the title, not how-to-play.
      await waitForLayer(page, 'TitleLayer');
      await waitForSteps(page, 36);
      await shoot(page, 'title');
      await tapButton(page, 'title_btn_start.png');
      await waitForLayer(page, 'SelectLayer');
      await waitForSteps(page, 48);
      await shoot(page, 'select');
      const tree = await scene(page);
      const count = (image) => nodes(tree, (n) => n.image === image && n.type !== 'Sprite').length ||
        nodes(tree, (n) => n.image === image).length;
      assert.equal(count('select_btn_key.png'), 18, 'rounds 3 to 20 locked');
      assert.ok(count('select_btn_red.png') >= 1, 'the newest open round in red');
      assert.ok(count('select_btn_blue.png') >= 1, 'round 1 in blue');
    } finally {
      await context.close();
    }
  });

  // Drawn at devicePixelRatio 1 so the round plays out in seconds.
  // The failed round's screen shows the host's views (the banner slot under the canvas).
  const endings = [
    { name: 'clear', query: '?round=20&input=replays/round_20.txt', layer: 'ClearLayer', hostViews: false },
    { name: 'result-miss', query: '?round=1', layer: 'ResultLayer', hostViews: true },
  ];
  for (const { name, query, layer, hostViews } of endings) {
    test(`${name}: the round's end leads to ${layer}`, async () => {
      const { context, page, logs } =
        await openPhone(`${query}&fast=1&frames=4000`, { deviceScaleFactor: 1 });
      try {
        await waitForResult(page, logs);
        await waitForLayer(page, layer);
        await waitForSteps(page, 48);
        await shoot(page, name);
        assert.equal(await page.evaluate(() => !document.getElementById('host-views').hidden), hostViews);
      } finally {
        await context.close();
      }
    });
  }

  test('the canvas follows a rotation in device pixels', async () => {
    const { context, page } = await openPhone();
    try {
      const backing = () => page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
      assert.deepEqual(await backing(), [390 * 3, 844 * 3]);
      await page.setViewportSize({ width: 844, height: 390 });
      const turned = (size) => size[0] === 844 * 3 && size[1] === 390 * 3;
      await waitUntil(page, 'the canvas at 844 x 390 CSS pixels x 3', async () => turned(await backing()), 120);
      await shoot(page, 'help-landscape');
    } finally {
      await context.close();
    }
  });

  test('the title\'s other-apps button opens the store in a new tab the game cannot reach', async () => {
    const { context, page } = await openPhone();
    try {
      await relaunch(page);
      await waitForLayer(page, 'TitleLayer');
      await context.route(/^https:/, (route) => route.fulfill({ body: 'store page' }));
      const opened = context.waitForEvent('page');
      await tapButton(page, 'title_btn_other.png');
      const tab = await opened;
      await tab.waitForLoadState();
      assert.match(tab.url(), /^https:\/\//);
      assert.equal(await tab.evaluate(() => window.opener), null);
    } finally {
      await context.close();
    }
  });

  test('the title\'s share button, with no share sheet, copies the post text', async () => {
    const { context, page } = await openPhone();
    try {
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
      await context.addInitScript(() => { delete Navigator.prototype.share; });
      await relaunch(page);
      await waitForLayer(page, 'TitleLayer');
      await tapButton(page, 'title_btn_tweete.png');
      const text = await waitUntil(page, 'the post text copied',
        () => page.evaluate(() => navigator.clipboard.readText()));
      assert.match(text, /https?:\/\//, 'the post text with the game\'s address');
    } finally {
      await context.close();
    }
  });

  test('the pause button opens the pause dialog', async () => {
    const { context, page } = await openPhone('?round=1');
    try {
      await waitForSteps(page, 18);
      await tapButton(page, 'pause_btn_stop.png');
      const shown = async () => {
        const [dialog] = nodes(await scene(page), (n) => n.image === 'pause_base.png');
        return dialog && dialog.visible;
      };
      await waitUntil(page, 'the pause dialog shown', shown, 120);
      await shoot(page, 'pause');
    } finally {
      await context.close();
    }
  });

  // The strip falls back to its four local icons whenever the list does not arrive whole.
  const fallbacks = [
    { name: 'no promotion server', promo: async () => 'http://127.0.0.1:9' },
    {
      name: 'a list over 256 KiB',
      promo: async () => {
        const served = mkdtempSync(path.join(tmpdir(), 'quib-web-list-'));
        mkdirSync(path.join(served, 'icon/txt'), { recursive: true });
        const line = 'app com.quibstudio.app icon.png icon.png https://127.0.0.1/ 1\n';
        writeFileSync(path.join(served, 'icon/txt/list_android.txt'), line.repeat(Math.ceil(300 * 1024 / line.length)));
        const [, port] = await startServer([path.join(root, 'tools/promo-server/promo_server.py'), '--port', '0',
          '--dir', mkdtempSync(path.join(tmpdir(), 'quib-web-cert-')), '--root', served], /port (\d+)/);
        return `https://127.0.0.1:${port}`;
      },
    },
  ];
  for (const { name, promo } of fallbacks) {
    test(`with ${name} the strip shows the four local icons`, async () => {
      const url = await promo();
      const { context, page, logs } = await openPhone(`?promo=${url}`, { ignoreHTTPSErrors: true });
      try {
        await relaunch(page, `?promo=${url}`);  // the second launch opens on the title
        await waitForLayer(page, 'TitleLayer');
        // The list request's end: its own timeouts bound it.
        await waitUntil(page, 'the list request', () => logs.includes('IconAd: 通信終了'));
        assert.ok(logs.includes('IconAd: 通信エラー'), 'the request failed');
        const icons = nodes(await scene(page), (n) => n.type === 'ImageButton' &&
          ['plimber.png', 'vortan.png', 'quessa.png', 'drobble.png'].includes(n.image));
        assert.equal(icons.length, 4);
        if (name === 'no promotion server') await shoot(page, 'title-local-icons');
      } finally {
        await context.close();
      }
    });
  }

  test('with the promotion server the strip shows downloaded tiles', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'quib-web-promo-'));
    const [, port] = await startServer(
      [path.join(root, 'tools/promo-server/promo_server.py'), '--port', '0', '--dir', dir], /port (\d+)/);
    const promo = `https://127.0.0.1:${port}`;
    // The server's certificate is its own, self-signed one.
    const { context, page } = await openPhone(`?promo=${promo}`, { ignoreHTTPSErrors: true });
    try {
      await relaunch(page, `?promo=${promo}`);
      await waitForLayer(page, 'TitleLayer');
      const tiles = async () => nodes(await scene(page), (n) => n.type === 'IconAdOne').length > 0;
      await waitUntil(page, 'a downloaded tile', tiles);
      // Its icon arrives by a request of its own.
      await waitUntil(page, 'an icon', async () =>
        nodes(await scene(page), (n) => n.type === 'IconAdOne' && (n.children || []).length > 0).length > 0);
      await shoot(page, 'title-downloaded-tiles');
    } finally {
      await context.close();
    }
  });
});
