// The page as a player sees it in the tab and a developer in the console:
// the game's own title, and a whole round played to the goal with nothing
// of ours logged as a warning or an error. Run with the other browser tests
// by `make test-web`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { phone, roundOneGoal, siteAndBrowser, waitForScene, waitUntil } from './harness.mjs';

const opened = siteAndBrowser();

test('a round played to the goal keeps the title and logs no warning or error of ours', async () => {
  const context = await opened.browser.newContext(phone);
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
    await page.goto(`${opened.base}/index.html?round=1&input=replays/round_01.txt&fast=1&frames=3000`);
    await waitForScene(page);
    // frames=3000 ends the round with a result line, goal or none.
    const result = await waitUntil(page, 'a result line', () => messages.find((m) => m.text.startsWith('result:')));
    assert.equal(result.text, roundOneGoal);
    assert.equal(await page.title(), 'ポルミン');
    const complaints = messages.filter((m) => m.type === 'warning' || m.type === 'error');
    assert.deepEqual(complaints, []);
  } finally {
    await context.close();
  }
});

// A query value the game cannot take is checked as the desktop's flags are:
// named on the console and on the page, and the game does not start.
test('a bad query value is reported on the console and the page', async () => {
  const cases = [
    { query: '?round=0', named: '--round' },
    { query: '?round=2x', named: '--round' },
    { query: '?round=1%00', named: '--round' },
    { query: '?frames=-5', named: '--frames' },
    { query: '?frames=', named: '--frames' },
  ];
  for (const c of cases) {
    const context = await opened.browser.newContext(phone);
    try {
      const page = await context.newPage();
      const errors = [];
      page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
      await page.goto(`${opened.base}/index.html${c.query}`);
      const text = await waitUntil(page, `${c.query} reported on the page`, () => page.evaluate(() => {
        const shown = document.querySelector('#splash p').textContent;
        return shown.startsWith('--') ? shown : null;
      }));
      assert.ok(text.startsWith(c.named), `${c.query}: ${text}`);
      assert.ok(errors.some((e) => e === `quib: ${text}`), `${c.query}: ${JSON.stringify(errors)}`);
      const counts = await page.evaluate(() => JSON.parse(Module.ccall('quib_loop_counts', 'string', [], [])));
      assert.equal(counts.steps, 0, c.query);
    } finally {
      await context.close();
    }
  }
});

// An unpaced page may use up all its steps in its first display frame; what
// that frame drew is still shown, the splash gone.
test('a page whose steps run out in its first frame still lifts the splash', async () => {
  const context = await opened.browser.newContext(phone);
  try {
    const page = await context.newPage();
    await page.goto(`${opened.base}/index.html?round=2&fast=1&frames=30`);
    await waitForScene(page);
    await waitUntil(page, 'the splash gone', () => page.evaluate(() => document.getElementById('splash').hidden));
  } finally {
    await context.close();
  }
});
