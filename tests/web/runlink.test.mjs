// Run links in the browser: a round cleared by real touches on one phone,
// its link taken from the share sheet, watched on a fresh phone and on the
// desktop to the same goal on the same step; a bad link refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { phone, root, siteAndBrowser, steps, waitForScene, waitForSteps, waitUntil, webBuild } from './harness.mjs';

const opened = siteAndBrowser();
mkdirSync(path.join(webBuild, 'screens'), { recursive: true });
const desktopQuib = path.join(process.env.QUIB_BUILD || path.join(root, 'build'), 'quib');
const design = { width: 320, height: 568 };

// The longest round, played as its solver replay plays it.
const kRound = 20;
const kGoalFrame = 2419;
const kMaxLinkChars = 2000;

// The replay's touches, frame by frame: the frames are the world's updates.
function touchPlan() {
  const plan = new Map();
  for (const line of readFileSync(path.join(root, `tests/replays/round_${kRound}.txt`), 'utf8').split('\n')) {
    const words = line.replace(/#.*/, '').trim().split(/\s+/);
    if (words.length !== 5) continue;
    const [frame, verb, id, x, y] = words;
    const at = Number(frame);
    if (!plan.has(at)) plan.set(at, []);
    plan.get(at).push({ verb, id: Number(id), x: Number(x), y: Number(y) });
  }
  return plan;
}

async function openPhone() {
  const context = await opened.browser.newContext({ ...phone });
  const page = await context.newPage();
  const logs = [];
  page.on('console', (message) => logs.push(message.text()));
  page.on('pageerror', (error) => logs.push('pageerror: ' + error.message));
  return { context, page, logs };
}

async function sceneJson(page) {
  return page.evaluate(() => Module.ccall('quib_scene_json', 'string', [], []));
}

function find(tree, wanted, found = []) {
  if (wanted(tree)) found.push(tree);
  for (const child of tree.children || []) find(child, wanted, found);
  return found;
}

// The phone's touch screen through DevTools: trusted touch events, as a
// finger makes them, at design points mapped onto the canvas.
class TouchScreen {
  constructor(page) {
    this.page = page;
    this.down = new Map();
  }

  async send(verb, id, x, y) {
    if (!this.session) {
      this.session = await this.page.context().newCDPSession(this.page);
      this.rect = await this.page.evaluate(() => {
        const r = document.querySelector('canvas').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      });
    }
    const scale = Math.min(this.rect.width / design.width, this.rect.height / design.height);
    const left = this.rect.left + (this.rect.width - design.width * scale) / 2;
    const bottom = this.rect.top + this.rect.height - (this.rect.height - design.height * scale) / 2;
    const point = { id, x: left + x * scale, y: bottom - y * scale };
    const type = verb === 'down' ? 'touchStart' : verb === 'move' ? 'touchMove' : 'touchEnd';
    if (verb === 'up') this.down.delete(id);
    else this.down.set(id, point);
    const before = await this.received();
    await this.session.send('Input.dispatchTouchEvent', { type, touchPoints: [...this.down.values()] });
    // The browser hands a touch to the page at a display frame of its own:
    // the game's clock waits for it.
    while (await this.received() === before) await new Promise((resolve) => setImmediate(resolve));
  }

  received() {
    return this.page.evaluate(() => window.quibTouchEvents || 0);
  }
}

// Counts the touch events the page has been handed, before the game's own
// listeners see them.
function countTouchEvents() {
  window.quibTouchEvents = 0;
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    window.addEventListener(type, () => { window.quibTouchEvents += 1; }, { capture: true, passive: true });
  }
}

// Runs the page's paused clock until the game has begun `target` steps, a
// display frame at a time, so touches sent in between land on their step.
async function stepTo(page, target) {
  while (await steps(page) < target) await page.clock.runFor(4);
}

test('a round cleared by touch is shared as a link that plays the same run on another phone and the desktop', async (t) => {
  const player = await openPhone();
  const viewer = await openPhone();
  try {
    // The player's phone: the game's clock is driven from here, so each
    // finger goes down on the step the replay names, as a steady thumb would.
    const { page } = player;
    await page.addInitScript(() => {
      navigator.share = (data) => { window.quibShared = data; return Promise.resolve(); };
    });
    await page.addInitScript(countTouchEvents);
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(1000);
    await page.goto(`${opened.base}/index.html?round=${kRound}`);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun === true);
    // The first touch goes down before the first frame, over the splash,
    // which the page lifts on a performance mark that the stand-in clock's
    // own `performance` never reports.
    await page.evaluate(() => document.getElementById('splash').classList.add('gone'));
    const screen = new TouchScreen(page);
    for (const [frame, touches] of touchPlan()) {
      await stepTo(page, frame - 1);
      for (const { verb, id, x, y } of touches) await screen.send(verb, id, x, y);
    }
    await stepTo(page, kGoalFrame);
    // Told once the page has stored the clear, which its paused clock does not hold up.
    await waitUntil(page, 'the goal result line',
      () => player.logs.includes(`result: goal frame=${kGoalFrame} round=${kRound}`));

    // On to the game-cleared screen, and its post.
    let post;
    for (let frame = kGoalFrame; !post; frame += 10) {
      await stepTo(page, frame);
      [post] = find(JSON.parse(await sceneJson(page)),
        (n) => n.type === 'ImageButton' && n.image === 'clear_btn_twitter.png');
      assert.ok(frame < kGoalFrame + 600, 'no game-cleared screen');
    }
    // Past the fade, which keeps touches from the screen.
    await stepTo(page, (await steps(page)) + 60);
    await screen.send('down', 1, post.screen.x, post.screen.y);
    await stepTo(page, (await steps(page)) + 2);
    await screen.send('up', 1, post.screen.x, post.screen.y);
    let shared;
    for (let frame = await steps(page); !shared; frame += 1) {
      assert.ok(frame < kGoalFrame + 1200, 'the post not shared');
      await stepTo(page, frame);
      shared = await page.evaluate(() => window.quibShared);
    }
    assert.match(shared.text, /ゲームクリア/, 'the post keeps its text');
    const link = new URL(shared.url);
    assert.equal(`${link.origin}${link.pathname}`, `${opened.base}/index.html`);
    const payload = link.hash.replace(/^#run=/, '');
    assert.ok(payload.length > 0 && payload.length <= kMaxLinkChars, `link of ${payload.length} characters`);
    t.diagnostic(`played round ${kRound}: link payload ${payload.length} characters, address ${shared.url.length}`);

    // A friend's fresh phone, at the display's own pace.
    await viewer.page.goto(shared.url);
    await waitForScene(viewer.page);
    assert.equal(new URL(viewer.page.url()).hash, '', 'watched once: a reload plays no more');
    await waitForSteps(viewer.page, 600);
    await viewer.page.screenshot({ path: path.join(webBuild, 'screens', 'watch.png') });
    await waitUntil(viewer.page, 'the watched run\'s result',
      () => viewer.logs.find((line) => line.startsWith('result:')), kGoalFrame + 200);
    assert.deepEqual(viewer.logs.filter((line) => line.startsWith('result:')),
      [`result: goal frame=${kGoalFrame} round=${kRound}`]);
    // Then a normal start: a first launch's how-to-play, and the friend's
    // progress and kept runs as a fresh install has them.
    await waitUntil(viewer.page, 'the how-to-play screen',
      async () => (await sceneJson(viewer.page)).includes('"HelpLayer"'), 600);
    assert.equal(await viewer.page.evaluate(() => FS.analyzePath(Module.quibSaveDirectory + '/runs.txt').exists), false,
      'no run kept on the friend\'s phone');
    await viewer.page.evaluate(countTouchEvents);
    const friend = new TouchScreen(viewer.page);
    const tapAt = async (x, y) => {
      await friend.send('down', 1, x, y);
      await waitForSteps(viewer.page, 2);
      await friend.send('up', 1, x, y);
    };
    await waitForSteps(viewer.page, 40);  // past the fade, which keeps touches from the screen
    await tapAt(160, 300);
    await waitUntil(viewer.page, 'the title', async () => (await sceneJson(viewer.page)).includes('"TitleLayer"'), 600);
    await waitForSteps(viewer.page, 40);
    await tapAt(160, 232);
    await waitUntil(viewer.page, 'round select', async () => (await sceneJson(viewer.page)).includes('"SelectLayer"'), 600);
    await waitForSteps(viewer.page, 40);
    const locked = find(JSON.parse(await sceneJson(viewer.page)), (n) => n.image === 'select_btn_key.png');
    assert.equal(locked.length, 19, 'only round 1 open on the friend\'s phone');

    // The same link on the desktop.
    const out = execFileSync(desktopQuib, ['--headless', '--size', '1x1', '--watch', shared.url,
      '--frames', String(kGoalFrame + 200), '--data-dir', mkdtempSync(path.join(tmpdir(), 'quib-watch-'))],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    assert.deepEqual(out.split('\n').filter((line) => line.startsWith('result:')),
      [`result: goal frame=${kGoalFrame} round=${kRound}`]);
  } finally {
    await player.context.close();
    await viewer.context.close();
  }
});

test('a bad run link is refused on the page and the game starts as usual', async () => {
  const phoneOpened = await openPhone();
  const { page, logs } = phoneOpened;
  try {
    await page.goto(`${opened.base}/index.html#run=AQ9T+/==`);
    await waitForScene(page);
    await waitUntil(page, 'the how-to-play screen', async () => (await sceneJson(page)).includes('"HelpLayer"'), 600);
    assert.ok(logs.some((line) => line.includes('run link refused')), logs.join('\n'));
    const notice = await page.evaluate(() => document.getElementById('quib-notice')?.textContent);
    assert.ok(notice, 'a note on the page');
  } finally {
    await phoneOpened.context.close();
  }
});

test('without a share sheet the post and the latest clear\'s link go to the clipboard, with a note', async () => {
  const phoneOpened = await openPhone();
  const { context, page, logs } = phoneOpened;
  try {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: opened.base });
    await context.addInitScript(() => { delete Navigator.prototype.share; });
    await context.addInitScript(countTouchEvents);
    await page.goto(`${opened.base}/index.html?round=1&input=replays/round_01.txt&fast=1`);
    await waitForScene(page);
    // Told once the clear is stored, while the unpaced page runs on meanwhile.
    await waitUntil(page, 'round 1 cleared', () => logs.includes('result: goal frame=969 round=1'));
    await page.evaluate(() => Module.quibSaveStore.settled());

    // The next launch opens the title; its post button sits at (262, 153).
    await page.goto(`${opened.base}/index.html`);
    await waitForScene(page);
    await waitUntil(page, 'the title', async () => (await sceneJson(page)).includes('"TitleLayer"'), 600);
    const screen = new TouchScreen(page);
    await screen.send('down', 1, 262, 153);
    await waitForSteps(page, 2);
    await screen.send('up', 1, 262, 153);
    const copied = await waitUntil(page, 'the post copied',
      () => page.evaluate(() => navigator.clipboard.readText()), 600);
    const [text, address] = copied.split(/\n(?=[^\n]*$)/);
    assert.match(text, /ポルミン/, 'the post text first');
    assert.match(address, new RegExp(`^${opened.base.replace(/\./g, '\\.')}/index\\.html#run=[A-Za-z0-9_-]+$`));
    const notice = await waitUntil(page, 'the note', () => page.evaluate(() => document.getElementById('quib-notice')?.textContent), 600);
    assert.ok(notice.length > 0);
  } finally {
    await context.close();
  }
});
