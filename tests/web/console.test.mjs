// The page as a player sees it in the tab and a developer in the console:
// the game's own title, and a whole round played to the goal with nothing
// of ours logged as a warning or an error. Run with the other browser tests
// by `make test-web`.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webBuild = process.env.QUIB_WEB_BUILD || path.join(root, 'build-web');
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

let browser, server, base;

before(async () => {
  server = spawn('python3', [path.join(root, 'proj.web/serve.py'), '--dir', webBuild, '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  base = await new Promise((resolve, reject) => {
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = seen.match(/(http:\/\/127\.0\.0\.1:\d+)\//);
      if (match) resolve(match[1]);
    });
    server.on('exit', (code) => reject(new Error(`serve.py exited with ${code}: ${seen}`)));
  });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.kill();
});

test('a round played to the goal keeps the title and logs no warning or error of ours', async () => {
  const script = readFileSync(path.join(root, 'tests/replays/round_01.txt'), 'utf8');
  const goal = script.match(/^# (result: goal frame=\d+ round=1)$/m)[1];
  const context = await browser.newContext(phone);
  try {
    const page = await context.newPage();
    const messages = [];
    // Ours are the page's calls of the console; the browser's own notes
    // (deprecations, its WebGL driver's messages) come another way.
    const cdp = await context.newCDPSession(page);
    cdp.on('Runtime.consoleAPICalled', (call) => messages.push({
      type: call.type, text: call.args.map((arg) => arg.value ?? arg.description).join(' '),
    }));
    await cdp.send('Runtime.enable');
    page.on('pageerror', (error) => messages.push({ type: 'error', text: error.message }));
    await page.goto(`${base}/index.html?round=1&input=replays/round_01.txt&fast=1&frames=3000`);
    await page.waitForFunction(() => performance.getEntriesByName('quib-first-frame').length > 0,
      null, { timeout: 30000 });
    for (const start = Date.now(); !messages.some((m) => m.text.startsWith('result:'));) {
      assert.ok(Date.now() - start < 60000, 'no result line within 60 s');
      await page.waitForTimeout(100);
    }
    assert.equal(messages.find((m) => m.text.startsWith('result:')).text, goal);
    assert.equal(await page.title(), 'ポルミン');
    const complaints = messages.filter((m) => m.type === 'warning' || m.type === 'error');
    assert.deepEqual(complaints, []);
  } finally {
    await context.close();
  }
});
