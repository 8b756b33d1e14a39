// Figures of the web build in the system's headless chromium on a phone
// screen (390 x 844 CSS px, devicePixelRatio 3), served from 127.0.0.1 by
// serve.py, on a slow mobile network and on the bare loopback. The slow
// network is a proxy on 127.0.0.1 (tests/web/proxy.mjs: 1.6 Mbps down,
// 750 kbps up, 150 ms round trip, one link shared by every connection), so
// the service worker's requests are slowed as much as the page's:
//   - every file of a first visit: bytes over the wire and bytes after decoding,
//     and the bytes down the link before the game's first frame;
//   - time from navigation to the splash (the first contentful paint) and to
//     the game's first frame, on a first visit (empty cache and storage) and
//     on a repeat visit of the same phone, once its service worker keeps the game;
//   - a repeat visit while the network accepts connections and never answers;
//   - a display-paced round 20 (its replay) with the CPU throttled 4x:
//     draws per display frame (WebGL clears per animation-frame callback)
//     and game steps per second of wall time.
// usage: node bench/web/figures.mjs [SITE_DIR]   (make bench-web)
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium } from '../../tests/web/browser.mjs';
import { startProxy } from '../../tests/web/proxy.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.argv[2] || path.join(root, 'build-web/site'));
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const slowLink = { downBytesPerSecond: 1.6e6 / 8, upBytesPerSecond: 750e3 / 8, roundTripMs: 150 };
const networks = [
  { name: 'slow (1.6 Mbps down, 750 kbps up, 150 ms, through the proxy)', link: slowLink },
  { name: 'fast (loopback)', link: null },
];
const visits = 3;  // first/repeat pairs per network; the median is printed
const bound = 180000;  // generous: a throttled page on a loaded machine
const hungBound = 20000;  // how long a start against a silent network is given

const median = (xs) => (xs.some(Number.isNaN) ? NaN : [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]);
const kB = (n) => `${(n / 1e3).toFixed(1)} kB`;

function serve() {
  const child = spawn('python3', [path.join(root, 'programs/web/serve.py'), '--dir', build, '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve) => {
    child.stdout.on('data', (chunk) => {
      const match = String(chunk).match(/(http:\/\/127\.0\.0\.1:\d+)\//);
      if (match) resolve({ child, base: match[1] });
    });
  });
}

// Loads the page once in `context` and returns the times, the files it took
// and the bytes the proxy (if any) had delivered by the first frame.
async function visit(context, address, proxy) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  const files = new Map();
  cdp.on('Network.responseReceived', ({ requestId, response }) => {
    files.set(requestId, { url: response.url, wire: 0, raw: 0 });
  });
  cdp.on('Network.dataReceived', ({ requestId, dataLength }) => {
    if (files.has(requestId)) files.get(requestId).raw += dataLength;
  });
  cdp.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
    if (files.has(requestId)) files.get(requestId).wire = encodedDataLength;
  });
  await page.goto(`${address}/index.html`, { timeout: bound });
  await page.waitForFunction(() => performance.getEntriesByName('quib-first-frame').length > 0,
    null, { timeout: bound, polling: 'raf' });
  const linkBytes = proxy ? proxy.delivered() : NaN;
  const times = await page.evaluate(() => ({
    splash: performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN,
    frame: performance.getEntriesByName('quib-first-frame')[0].startTime,
  }));
  // A player stays until the worker keeps the game, so the next visit is a returning one.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
    { timeout: bound, polling: 500 });
  await page.close();
  return { ...times, linkBytes, files: [...files.values()] };
}

function fileTable(files) {
  const rows = files.map((f) => `    ${new URL(f.url).pathname.padEnd(36)} ${kB(f.wire).padStart(10)} over the wire, ` +
    `${kB(f.raw).padStart(10)} decoded`);
  const wire = files.reduce((sum, f) => sum + f.wire, 0), raw = files.reduce((sum, f) => sum + f.raw, 0);
  rows.push(`    ${'total'.padEnd(36)} ${kB(wire).padStart(10)} over the wire, ${kB(raw).padStart(10)} decoded`);
  return rows.join('\n');
}

async function loadFigures(browser, base, network) {
  const first = [], repeat = [];
  let files = [];
  for (let i = 0; i < visits; ++i) {
    // A link of its own for each phone, so that no visit waits on another's bytes.
    const proxy = network.link && await startProxy(base, network.link);
    const address = proxy ? proxy.address : base;
    const context = await browser.newContext(phone);
    first.push(await visit(context, address, proxy));
    repeat.push(await visit(context, address, null));
    files = first[first.length - 1].files;
    await context.close();
    await proxy?.close();
  }
  // No contentful paint before the game's first frame means no splash at all.
  const ms = (xs, key) => {
    const value = median(xs.map((x) => x[key]));
    return Number.isNaN(value) ? 'none' : `${value.toFixed(0)} ms`;
  };
  console.log(`${network.name}, median of ${visits}:`);
  console.log(`  first visit:  splash ${ms(first, 'splash')}, first game frame ${ms(first, 'frame')}`);
  console.log(`  repeat visit: splash ${ms(repeat, 'splash')}, first game frame ${ms(repeat, 'frame')}`);
  if (network.link) console.log(`  down the link before the first frame: ${kB(median(first.map((x) => x.linkBytes)))}`);
  console.log(`  files of a first visit:\n${fileTable(files)}`);
}

// A returning phone whose network accepts connections and never answers:
// the time to the game's first frame, or none within hungBound.
async function silentNetworkStart(browser, base) {
  const proxy = await startProxy(base, slowLink);
  const context = await browser.newContext(phone);
  try {
    const page = await context.newPage();
    await page.goto(`${proxy.address}/index.html`, { timeout: bound });
    await page.waitForFunction(() => performance.getEntriesByName('quib-first-frame').length > 0,
      null, { timeout: bound });
    // The worker takes the page once it keeps its files.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
      { timeout: bound, polling: 500 });
    await page.close();
    proxy.hang();
    const again = await context.newPage();
    again.goto(`${proxy.address}/index.html`, { timeout: hungBound }).catch(() => {});
    const frame = await again.waitForFunction(() => performance.getEntriesByName('quib-first-frame')[0]?.startTime,
      null, { timeout: hungBound }).then((handle) => handle.jsonValue(), () => NaN);
    console.log(`repeat visit, the network never answering: first game frame ` +
      `${Number.isNaN(frame) ? `none within ${hungBound / 1000} s` : `${frame.toFixed(0)} ms`}`);
  } finally {
    await context.close();
    await proxy.close();
  }
}

// Round 20's replay, paced by the display, with the CPU 4x slower.
async function throttledRound(browser, base) {
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    const counts = (window.__draws = { frames: 0, clears: 0, result: null });
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => request((now) => {
      if (counts.result === null && performance.getEntriesByName('quib-first-frame').length > 0) {
        ++counts.frames;
      }
      callback(now);
    });
    for (const type of [WebGLRenderingContext, window.WebGL2RenderingContext].filter(Boolean)) {
      const clear = type.prototype.clear;
      type.prototype.clear = function (mask) {
        if (counts.result === null && performance.getEntriesByName('quib-first-frame').length > 0) {
          ++counts.clears;
        }
        return clear.call(this, mask);
      };
    }
    const log = console.log.bind(console);
    console.log = (...args) => {
      const match = String(args[0]).match(/^result: goal frame=(\d+)/);
      if (match && counts.result === null) counts.result = { frame: Number(match[1]), at: performance.now() };
      log(...args);
    };
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(`${base}/index.html?round=20&input=replays/round_20.txt`, { timeout: bound });
  await page.waitForFunction(() => window.__draws.result !== null, null, { timeout: bound, polling: 500 });
  const { frames, clears, result, start } = await page.evaluate(() => ({
    ...window.__draws, start: performance.getEntriesByName('quib-first-frame')[0].startTime,
  }));
  await context.close();
  // The first-frame mark comes after the second step.
  const steps = result.frame - 2, seconds = (result.at - start) / 1000;
  console.log(`round 20 paced by the display, CPU throttled 4x: ${(clears / frames).toFixed(2)} draws per ` +
    `display frame (${clears} draws, ${frames} display frames), ${(steps / seconds).toFixed(1)} steps/s ` +
    `(${steps} steps in ${seconds.toFixed(1)} s)`);
}

const { child, base } = await serve();
const browser = await launchChromium();
try {
  for (const network of networks) await loadFigures(browser, base, network);
  await silentNetworkStart(browser, base);
  await throttledRound(browser, base);
} finally {
  await browser.close();
  child.kill();
}
