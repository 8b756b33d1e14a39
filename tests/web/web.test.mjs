// The web build in the system's headless chromium, on a phone-sized touch
// screen, against the page served from 127.0.0.1. Run by `make test-web`
// (part of `make test`).
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import http from 'node:http';
import net from 'node:net';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchProfile } from './browser.mjs';
import {
  installed, keep, kHungMs, openPage, phone, root, site, siteAndBrowser, startServer, steps,
  waitForScene, waitForSteps, waitUntil, webBuild,
} from './harness.mjs';
import { design, nodes, scene, tap, tapButton, toPage, waitForLayer } from './screen.mjs';

const screens = path.join(webBuild, 'screens');
const replays = path.join(root, 'tests/replays');

const opened = siteAndBrowser();

before(() => {
  mkdirSync(screens, { recursive: true });
});

// A fresh phone (its own storage) with the page open; `logs` collects the console.
async function openPhone(query = '', options = {}) {
  const context = await opened.browser.newContext({ ...phone, ...options });
  const { page, logs } = await openPage(context, `${opened.base}/index.html${query}`);
  return { context, page, logs };
}

// Resolves once everything the game has written so far is in the browser's storage.
async function waitForWriteThrough(page) {
  await page.evaluate(() => {
    window.quibWrittenThrough = false;
    Module.quibSaveStore.settled().then(() => { window.quibWrittenThrough = true; });
  });
  await waitUntil(page, 'the save written through', () => page.evaluate(() => window.quibWrittenThrough));
}

// Opens the page again on the same phone, a later launch, once the earlier
// one's writes (its launch count above all) are in the browser's storage.
async function relaunch(page, query = '') {
  await waitForWriteThrough(page);
  await page.goto(`${opened.base}/index.html${query}`);
  await waitForScene(page);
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

  // The canvas is the design area, its drawing buffer no larger than the 2x
  // art, clear of the safe-area insets; a phone held sideways is asked to
  // turn upright, a desktop is not.
  const screensAt = [
    { name: 'a phone upright', viewport: phone.viewport, options: {}, pixelsPerPoint: 2, hint: false },
    { name: 'a phone with a notch and a home bar', viewport: phone.viewport, options: {},
      insets: { top: 120, bottom: 80 }, pixelsPerPoint: 2, hint: false },
    { name: 'a phone turned', viewport: { width: 844, height: 390 }, options: {}, pixelsPerPoint: 2, hint: true },
    { name: 'a desktop window', viewport: { width: 1280, height: 800 },
      options: { deviceScaleFactor: 1, hasTouch: false, isMobile: false }, pixelsPerPoint: 800 / 568, hint: false },
  ];
  for (const { name, viewport, options, insets = {}, pixelsPerPoint, hint } of screensAt) {
    test(`on ${name} the canvas is the design area, at most at the art's pixels`, async () => {
      const context = await opened.browser.newContext({ ...phone, ...options, viewport });
      try {
        const page = await context.newPage();
        await (await context.newCDPSession(page)).send('Emulation.setSafeAreaInsetsOverride', { insets });
        await page.goto(`${opened.base}/index.html`);
        await waitForScene(page);
        const canvas = () => page.evaluate(() => {
          const box = Module.canvas.getBoundingClientRect();
          return { buffer: [Module.canvas.width, Module.canvas.height], box: [box.left, box.top, box.width, box.height],
            hint: getComputedStyle(document.getElementById('rotate')).display !== 'none' };
        });
        const { top = 0, bottom = 0 } = insets;
        const area = { width: viewport.width, height: viewport.height - top - bottom };
        const fit = Math.min(area.width / design.width, area.height / design.height);
        const width = design.width * fit, height = design.height * fit;
        const box = [(area.width - width) / 2, top + (area.height - height) / 2, width, height];
        // Whole CSS and buffer pixels leave the design area a pixel or two to spare.
        const scales = ({ buffer: [w, h] }) => [Math.min(w / design.width, h / design.height),
          Math.max(w / design.width, h / design.height)];
        const atScale = (shown) => {
          const [fitted, larger] = scales(shown);
          return Math.abs(fitted / pixelsPerPoint - 1) < 0.005 && larger / pixelsPerPoint < 1.01;
        };
        await waitUntil(page, `the buffer at ${pixelsPerPoint} pixels per point`, async () => atScale(await canvas()), 120);
        const shown = await canvas();
        shown.box.forEach((value, i) => assert.ok(Math.abs(value - box[i]) < 1, `box ${shown.box}, not ${box}`));
        assert.equal(shown.hint, hint, 'the rotate hint');
        await shoot(page, `help-${name.replaceAll(' ', '-')}`);
      } finally {
        await context.close();
      }
    });
  }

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
      await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: opened.base });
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

  test('the effects are decoded by the browser and a button plays one through Web Audio', async () => {
    const { context, page } = await openPhone();
    try {
      await relaunch(page);
      await waitForLayer(page, 'TitleLayer');
      const audio = () => page.evaluate(() => ({
        decoded: Object.values(Module.quibAudio.effects).filter((buffer) => buffer && buffer.duration > 0).length,
        plays: Module.quibAudio.plays,
      }));
      // Decoding is the browser's own work, off the game's frames.
      await waitUntil(page, 'the five effects decoded', async () => (await audio()).decoded === 5);
      await tapButton(page, 'title_btn_help.png');
      await waitUntil(page, 'an effect played', async () => (await audio()).plays > 0, 120);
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
    { name: 'no promotion server', promo: async () => 'https://127.0.0.1:9' },
    {
      // It would answer; the game never asks it.
      name: 'a plain-HTTP promotion server',
      promo: async () => {
        const [, port] = await startServer([path.join(root, 'tools/promo-server/promo_server.py'), '--port', '0',
          '--dir', mkdtempSync(path.join(tmpdir(), 'quib-web-plain-')), '--plain'], /port (\d+)/);
        return `http://127.0.0.1:${port}`;
      },
    },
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

// --- the site as hosted: encodings, caching, the splash, install and offline play ---

// nginx with the shipped site config, as a normal user: its own prefix for
// the pid, logs and temporary files, one process in the foreground.
async function startNginx(siteDir) {
  const prefix = mkdtempSync(path.join(tmpdir(), 'quib-nginx-'));
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((name) => `${name}_temp_path ${prefix}/${name};`).join(' ');
  writeFileSync(path.join(prefix, 'nginx.conf'), `
    daemon off; master_process off; pid ${prefix}/nginx.pid; error_log ${prefix}/error.log;
    events {}
    http {
      access_log off; ${temp}
      server {
        listen 127.0.0.1:${port};
        root ${siteDir};
        include ${path.join(root, 'programs/web/nginx/quib.conf')};
      }
    }`);
  const child = keep(spawn('/usr/sbin/nginx', ['-p', prefix, '-e', `${prefix}/error.log`, '-c', `${prefix}/nginx.conf`],
    { stdio: ['ignore', 'ignore', 'inherit'] }));
  const address = `http://127.0.0.1:${port}`;
  for (const start = Date.now(); Date.now() - start < kHungMs;) {
    if (child.exitCode !== null) throw new Error(`nginx exited with ${child.exitCode}`);
    try {
      await get(`${address}/index.html`);
      return address;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  throw new Error('nginx did not answer');
}

// One plain HTTP request with the given headers; the body as sent, undecoded.
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ response, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const hashedFile = (ending) => readdirSync(site).find((name) => /^[a-z0-9-]+\.[0-9a-f]{12}\./.test(name) &&
  name.endsWith(ending));

describe('hosting', () => {
  const servers = [
    { name: 'serve.py', address: async () => opened.base },
    { name: 'nginx with the shipped config', address: () => startNginx(site) },
  ];
  for (const server of servers) {
    test(`${server.name} sends the precompressed copy asked for, cached by name`, async () => {
      const address = await server.address();
      const wasm = hashedFile('.wasm'), script = hashedFile('.js');
      const cases = [
        { file: 'index.html', accept: 'gzip, deflate, br', encoding: 'br', cache: /no-cache/ },
        { file: 'sw.js', accept: 'gzip', encoding: 'gzip', cache: /no-cache/ },
        { file: wasm, accept: 'br', encoding: 'br', cache: /immutable/, type: 'application/wasm' },
        { file: wasm, accept: 'gzip;q=1, br;q=0', encoding: 'gzip', cache: /immutable/, type: 'application/wasm' },
        { file: script, accept: '', encoding: undefined, cache: /max-age=31536000/ },
      ];
      for (const { file, accept, encoding, cache, type } of cases) {
        const { response, body } = await get(`${address}/${file}`, { 'Accept-Encoding': accept });
        const label = `${file} with Accept-Encoding "${accept}"`;
        assert.equal(response.statusCode, 200, label);
        assert.equal(response.httpVersion, '1.1', label);
        assert.equal(response.headers['content-encoding'], encoding, label);
        assert.match(response.headers['cache-control'] || '', cache, label);
        if (type) assert.equal(response.headers['content-type'], type, label);
        const suffix = { br: '.br', gzip: '.gz' }[encoding] || '';
        assert.ok(body.equals(readFileSync(path.join(site, file + suffix))), `${label}: the stored copy`);
      }
      assert.equal((await get(`${address}/no-such-file.js`)).response.statusCode, 404);
    });
  }

  // package.py stores a brotli and a gzip copy of every file but a PNG,
  // whatever its type; a type the config does not know goes as bytes.
  test('nginx sends the precompressed copy of a file of any type, with the type of the file', async () => {
    const dir = mkdtempSync(path.join(tmpdir(), 'quib-types-'));
    const types = {
      html: 'text/html', js: 'text/javascript', wasm: 'application/wasm', data: 'application/octet-stream',
      webmanifest: 'application/manifest+json', json: 'application/json', css: 'text/css',
      svg: 'image/svg+xml', txt: 'text/plain', quibunknown: 'application/octet-stream',
    };
    const body = Buffer.from('a file that packs smaller, '.repeat(40));
    for (const ext of Object.keys(types)) {
      writeFileSync(path.join(dir, `f.${ext}`), body);
      writeFileSync(path.join(dir, `f.${ext}.br`), zlib.brotliCompressSync(body));
      writeFileSync(path.join(dir, `f.${ext}.gz`), zlib.gzipSync(body));
    }
    const address = await startNginx(dir);
    for (const [ext, type] of Object.entries(types)) {
      for (const [accept, encoding, suffix] of [['br', 'br', '.br'], ['gzip', 'gzip', '.gz'], ['', undefined, '']]) {
        const { response, body: sent } = await get(`${address}/f.${ext}`, { 'Accept-Encoding': accept });
        const label = `f.${ext} with Accept-Encoding "${accept}"`;
        assert.equal(response.statusCode, 200, label);
        assert.equal(response.headers['content-type'], type, label);
        assert.equal(response.headers['content-encoding'], encoding, label);
        assert.ok(sent.equals(readFileSync(path.join(dir, `f.${ext}${suffix}`))), `${label}: the stored copy`);
      }
    }
  });

  test('the game plays from nginx', async () => {
    const address = await startNginx(site);
    const context = await opened.browser.newContext(phone);
    try {
      const page = await context.newPage();
      await page.goto(`${address}/index.html`);
      await waitForScene(page);
      await waitForLayer(page, 'HelpLayer');
    } finally {
      await context.close();
    }
  });
});

describe('a phone\'s visits', () => {
  test('the first visit shows the splash with its progress, then the game, within its download budget', async () => {
    const context = await opened.browser.newContext(phone);
    try {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      // A slow network keeps the splash up long enough to watch it.
      await cdp.send('Network.emulateNetworkConditions',
        { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
      const urls = new Map();
      let wire = 0;
      cdp.on('Network.responseReceived', ({ requestId, response }) => urls.set(requestId, response.url));
      cdp.on('Network.loadingFinished', ({ encodedDataLength }) => { wire += encodedDataLength; });
      await page.goto(`${opened.base}/index.html`, { waitUntil: 'commit' });
      // The page steps no frame before the game runs: the wait's bound for a
      // page that makes no progress ends a download that hangs.
      await waitUntil(page, 'the bar partly filled', () => page.evaluate(() => {
        const width = parseFloat(document.querySelector('#splash .bar div').style.width);
        return width > 0 && width < 100;
      }));
      assert.equal(await page.locator('#splash h1').textContent(), 'ポルミン');
      await shoot(page, 'splash');
      await waitForScene(page);
      await waitUntil(page, 'the splash gone',
        () => page.evaluate(() => document.getElementById('splash').hidden), 600);
      const names = [...urls.values()].map((url) => new URL(url).pathname);
      assert.ok(names.some((name) => name.startsWith('/retina.')), 'the 2x pictures for a phone');
      assert.ok(!names.some((name) => name.startsWith('/normal.')), 'never the 1x ones as well');
      assert.ok(wire <= 1.5e6, `${wire} bytes over the wire`);
    } finally {
      await context.close();
    }
  });

  test('the page is installable to the home screen', async () => {
    const context = await launchProfile(mkdtempSync(path.join(tmpdir(), 'quib-profile-')), phone);
    try {
      const page = context.pages()[0] || await context.newPage();
      await page.goto(`${opened.base}/index.html`);
      await waitForScene(page);
      await installed(page);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = await (await page.request.get(
        new URL(await page.locator('link[rel=manifest]').getAttribute('href'), `${opened.base}/`).href)).json();
      assert.equal(manifest.name, 'ポルミン');
      assert.deepEqual(manifest.icons.map((icon) => [icon.sizes, icon.purpose]),
        [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
    } finally {
      await context.close();
    }
  });

  test('offline, a reload plays round 1 and keeps the progress', async () => {
    const context = await opened.browser.newContext(phone);
    try {
      const page = await context.newPage();
      const logs = [];
      page.on('console', (message) => logs.push(message.text()));
      await page.goto(`${opened.base}/index.html?round=1&input=replays/round_01.txt&fast=1&frames=4000`);
      await waitForScene(page);
      assert.equal(await waitForResult(page, logs), 'result: goal frame=969 round=1');
      await waitForLayer(page, 'SelectLayer');
      await installed(page);
      await context.setOffline(true);
      await page.goto(`${opened.base}/index.html`);
      await waitForScene(page);
      await waitForLayer(page, 'TitleLayer');
      // The promotion list is never kept: offline, the strip falls back to its local icons.
      const local = ['plimber.png', 'vortan.png', 'quessa.png', 'drobble.png'];
      // The failed list request's end: it fails at once without a network.
      await waitUntil(page, 'the four local icons', async () =>
        nodes(await scene(page), (n) => n.type === 'ImageButton' && local.includes(n.image)).length === 4, 600);
      await tapButton(page, 'title_btn_start.png');
      await waitForLayer(page, 'SelectLayer');
      // Buttons take taps once the screen's fade is over.
      await waitForSteps(page, 36);
      const tree = await scene(page);
      assert.equal(nodes(tree, (n) => n.image === 'select_btn_key.png').length, 18, 'round 2 still open');
      await tapButton(page, 'select_btn_blue.png');
      await waitForLayer(page, 'GameLayer');
      // The round runs: a finger on the left half of the band steers left.
      await touches(page, 'touchStart', [{ id: 7, x: 60, y: 40 }]);
      assert.ok(await turnsTo(page, -1), 'the character steers left');
      await touches(page, 'touchEnd', []);
      await shoot(page, 'offline-round-1');
    } finally {
      await context.close();
    }
  });
});

test('a downloaded name in characters the label font lacks is drawn, and cut to its tile', async () => {
  const served = mkdtempSync(path.join(tmpdir(), 'quib-web-names-'));
  mkdirSync(path.join(served, 'icon/txt'), { recursive: true });
  mkdirSync(path.join(served, 'icon/img'), { recursive: true });
  const [, port] = await startServer([path.join(root, 'tools/promo-server/promo_server.py'), '--port', '0',
    '--dir', mkdtempSync(path.join(tmpdir(), 'quib-web-cert-')), '--root', served], /port (\d+)/);
  // Rare kanji no text of the game has, wider than a tile at the name's size.
  const name = '鷗鷲鸚鵡鶺鴒鷦鷯鵯鶲鶇鷽';
  writeFileSync(path.join(served, 'icon/img/bird.png'), readFileSync(path.join(root, 'build/web-assets/icons/icon-192.png')));
  writeFileSync(path.join(served, 'icon/txt/list_android.txt'),
    `bird https://127.0.0.1:${port}/icon/img/bird.png https://127.0.0.1/ ${name} 0 10\n`);
  const promo = `https://127.0.0.1:${port}`;
  const { context, page } = await openPhone(`?promo=${promo}`, { ignoreHTTPSErrors: true });
  try {
    // The second launch opens the title, once the first launch's count is kept.
    await relaunch(page, `?promo=${promo}`);
    await waitForLayer(page, 'TitleLayer');
    // The list request's end: its own timeouts bound it.
    const [label] = await waitUntil(page, 'the name label', async () => {
      const found = nodes(await scene(page), (n) => n.type === 'TextLabel' && n.text && name.startsWith(n.text));
      return found.length > 0 && found;
    });
    assert.ok(label.text.length > 0 && label.text.length < name.length, `"${label.text}" cut to the tile`);
    await shoot(page, 'title-browser-font-name');
  } finally {
    await context.close();
  }
});
