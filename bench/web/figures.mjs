// Figures of the web build in the system's headless chromium on a phone
// screen (390 x 844 CSS px, devicePixelRatio 3), served from 127.0.0.1:
//   - page load to the first drawn frame (fresh storage and no cache each time);
//   - the download: index.html, .js, .wasm and .data, raw and gzip -9;
//   - main-thread time of steady play frames of round 20 (its replay, paced
//     by the display): the display-frame callback's time, which holds the
//     game's step, its drawing and the WebGL calls.
// usage: node bench/web/figures.mjs [BUILD_DIR]   (make bench-web)
import { spawn } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchChromium } from '../../tests/web/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(process.argv[2] || path.join(root, 'build-web'));
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const loads = 7;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

function serve() {
  const child = spawn('python3', [path.join(root, 'proj.web/serve.py'), '--dir', build, '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve) => {
    child.stdout.on('data', (chunk) => {
      const match = String(chunk).match(/(http:\/\/127\.0\.0\.1:\d+)\//);
      if (match) resolve({ child, base: match[1] });
    });
  });
}

function downloadSizes() {
  let raw = 0, gzip = 0;
  const rows = [];
  for (const name of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
    const bytes = readFileSync(path.join(build, name));
    const packed = gzipSync(bytes, { level: 9 }).length;
    rows.push(`  ${name.padEnd(11)} ${(bytes.length / 1e6).toFixed(2)} MB raw, ${(packed / 1e6).toFixed(2)} MB gzip`);
    raw += bytes.length;
    gzip += packed;
  }
  rows.push(`  total       ${(raw / 1e6).toFixed(2)} MB raw, ${(gzip / 1e6).toFixed(2)} MB gzip`);
  const font = statSync(path.join(build, 'fonts/labels.otf')).size;
  rows.push(`  (label font subset ${(font / 1e3).toFixed(0)} kB of the .data)`);
  return rows.join('\n');
}

async function firstFrame(browser, base) {
  const times = [];
  for (let i = 0; i < loads; ++i) {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(`${base}/index.html`);
    await page.waitForFunction(() => performance.getEntriesByName('quib-first-frame').length > 0);
    times.push(await page.evaluate(() => performance.getEntriesByName('quib-first-frame')[0].startTime));
    await context.close();
  }
  return times;
}

async function steadyFrames(browser, base) {
  const context = await browser.newContext(phone);
  // Every display-frame callback timed from the page's first script on.
  await context.addInitScript(() => {
    const durations = (window.__frameMs = []);
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => request((now) => {
      const start = performance.now();
      callback(now);
      durations.push(performance.now() - start);
    });
  });
  const page = await context.newPage();
  await page.goto(`${base}/index.html?round=20&input=replays/round_20.txt`);
  await page.waitForTimeout(4000);  // past start-up, well into the course
  await page.evaluate(() => { window.__frameMs.length = 0; });
  await page.waitForTimeout(5000);
  const durations = await page.evaluate(() => window.__frameMs.slice());
  await context.close();
  return durations;
}

const { child, base } = await serve();
const browser = await launchChromium();
try {
  console.log('download (html + js + wasm + data):\n' + downloadSizes());
  const loadsMs = await firstFrame(browser, base);
  console.log(`page load to first drawn frame, ${loads} loads: median ${median(loadsMs).toFixed(0)} ms, ` +
    `max ${Math.max(...loadsMs).toFixed(0)} ms`);
  const frames = await steadyFrames(browser, base);
  console.log(`round 20 steady frames, main thread, ${frames.length} frames over 5 s: ` +
    `median ${median(frames).toFixed(2)} ms, 95th percentile ${percentile(frames, 0.95).toFixed(2)} ms, ` +
    `max ${Math.max(...frames).toFixed(2)} ms`);
} finally {
  await browser.close();
  child.kill();
}
