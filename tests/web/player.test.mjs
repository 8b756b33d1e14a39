// The player who looks away, turns the phone or uses keys, in headless
// chromium on the phone the other browser tests use: a round that cannot be
// seen pauses, the page is silent while hidden, the sound switch is kept
// with the save's files and silences every effect, and the keyboard reaches
// every screen.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { openPage, phone, siteAndBrowser, waitForScene, waitForSteps, waitUntil, webBuild } from './harness.mjs';
import { nodes, scene, shown, tapButton, waitForLayer } from './screen.mjs';

const opened = siteAndBrowser();

// A fresh phone whose Web Audio sources are counted as they start.
async function openPhone(query = '') {
  const context = await opened.browser.newContext(phone);
  await context.addInitScript(() => {
    window.quibSourcesStarted = 0;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.quibSourcesStarted += 1;
      return start.apply(this, args);
    };
  });
  const { page, logs } = await openPage(context, `${opened.base}/index.html${query}`);
  return { context, page, logs };
}

const sourcesStarted = (page) => page.evaluate(() => window.quibSourcesStarted);

// Once everything written so far is in the browser's storage, the page opened again.
async function relaunch(page) {
  await page.evaluate(() => {
    window.quibWrittenThrough = false;
    Module.quibSaveStore.settled().then(() => { window.quibWrittenThrough = true; });
  });
  await waitUntil(page, 'the save written through', () => page.evaluate(() => window.quibWrittenThrough));
  await page.reload();
  await waitForScene(page);
}

async function effectsDecoded(page) {
  await waitUntil(page, 'the five effects decoded', () => page.evaluate(() =>
    Object.values(Module.quibAudio.effects).filter((buffer) => buffer && buffer.duration > 0).length === 5));
}

// Whether the button of `image` is the one shown.
async function buttonShown(page, image) {
  const [button] = nodes(await scene(page), (n) => n.type === 'ImageButton' && n.image === image);
  return Boolean(button && button.visible);
}

async function pauseDialogShown(page) {
  const [dialog] = nodes(await scene(page), (n) => n.image === 'pause_base.png');
  return Boolean(dialog && dialog.visible);
}

// The page hidden or shown again, as a tab switched away from and back to.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

describe('looking away', () => {
  const ways = [
    {
      name: 'a hidden tab',
      away: (page) => setHidden(page, true),
      back: (page) => setHidden(page, false),
    },
    {
      name: 'a window that loses focus',
      away: (page) => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
      back: async () => {},
    },
    {
      // Chromium freezes only a page out of sight, which the hidden tab
      // covers; the page's own freeze event is what is told here.
      name: 'a page the browser freezes',
      away: (page) => page.evaluate(() => document.dispatchEvent(new Event('freeze'))),
      back: async () => {},
    },
    {
      name: 'a phone turned sideways, under the hint to turn it back',
      // Held sideways until the round has paused under the hint: turned back
      // at once, a browser may never tell the page of the turn.
      away: async (page) => {
        await page.setViewportSize({ width: phone.viewport.height, height: phone.viewport.width });
        await waitUntil(page, 'the pause dialog under the hint', () => pauseDialogShown(page), 120);
      },
      back: (page) => page.setViewportSize(phone.viewport),
    },
  ];
  for (const way of ways) {
    test(`${way.name}: the round pauses and is still paused on return`, async () => {
      const { context, page } = await openPhone('?round=1');
      try {
        await waitForSteps(page, 18);
        assert.equal(await pauseDialogShown(page), false);
        await way.away(page);
        await way.back(page);
        await waitUntil(page, 'the pause dialog shown', () => pauseDialogShown(page), 120);
        await waitForSteps(page, 120);
        assert.equal(await pauseDialogShown(page), true);
        assert.equal(await sourcesStarted(page), 0, 'no click while out of sight');
      } finally {
        await context.close();
      }
    });
  }

  test('a hidden page\'s audio is suspended, and runs again on return', async () => {
    const { context, page } = await openPhone();
    try {
      await effectsDecoded(page);
      const state = () => page.evaluate(() => Module.quibAudio.context.state);
      // The page's first tap lets its audio run.
      await page.touchscreen.tap(195, 422);
      await waitUntil(page, 'the audio running', async () => (await state()) === 'running');
      await setHidden(page, true);
      await waitUntil(page, 'the audio suspended', async () => (await state()) === 'suspended');
      await setHidden(page, false);
      await waitUntil(page, 'the audio running again', async () => (await state()) === 'running');
    } finally {
      await context.close();
    }
  });
});

describe('the sound switch', () => {
  test('off, then a restart, then taps: no Web Audio source starts', async () => {
    const { context, page } = await openPhone();
    try {
      await relaunch(page);
      await shown(page, 'TitleLayer');
      await effectsDecoded(page);
      assert.equal(await buttonShown(page, 'sound_btn_on.png'), true);
      // Turned off it is silent; back on it clicks, so sources are counted.
      await tapButton(page, 'sound_btn_on.png');
      await waitUntil(page, 'the switch off', () => buttonShown(page, 'sound_btn_off.png'), 60);
      assert.equal(await sourcesStarted(page), 0);
      await tapButton(page, 'sound_btn_off.png');
      await waitUntil(page, 'a click', async () => (await sourcesStarted(page)) === 1, 60);
      await tapButton(page, 'sound_btn_on.png');
      await waitUntil(page, 'the switch off', () => buttonShown(page, 'sound_btn_off.png'), 60);

      await relaunch(page);
      await shown(page, 'TitleLayer');
      await effectsDecoded(page);
      assert.equal(await buttonShown(page, 'sound_btn_off.png'), true);
      await page.evaluate(() => { window.quibSourcesStarted = 0; });
      await tapButton(page, 'title_btn_start.png');
      await shown(page, 'SelectLayer');
      assert.equal(await sourcesStarted(page), 0);
    } finally {
      await context.close();
    }
  });
});

describe('the page', () => {
  // The canvas, as wide as the phone, is hit (not clipped away to the
  // page's own colours) at both of the window's edges.
  test('a full-width canvas reaches both edges of the window', async () => {
    const { context, page } = await openPhone();
    try {
      const hits = await page.evaluate(() => [0.25, innerWidth - 0.75].map((x) =>
        document.elementFromPoint(x, innerHeight / 2).id));
      assert.deepEqual(hits, ['canvas', 'canvas']);
    } finally {
      await context.close();
    }
  });

  // The share sheet closed by the player says no; one that fails falls back to the clipboard.
  for (const { error, copies } of [{ error: 'AbortError', copies: false }, { error: 'NotAllowedError', copies: true }]) {
    test(`a share that ends in ${error} ${copies ? 'copies the post' : 'leaves the clipboard alone'}`, async () => {
      const context = await opened.browser.newContext(phone);
      try {
        await context.addInitScript((error) => {
          window.quibShared = 0;
          window.quibCopied = [];
          navigator.share = () => {
            window.quibShared += 1;
            return Promise.reject(new DOMException('closed', error));
          };
          Object.defineProperty(navigator, 'clipboard', {
            value: { writeText: (text) => { window.quibCopied.push(text); return Promise.resolve(); } },
          });
        }, error);
        const { page } = await openPage(context, `${opened.base}/index.html`);
        await relaunch(page);
        await shown(page, 'TitleLayer');
        await tapButton(page, 'title_btn_tweete.png');
        await waitUntil(page, 'the share sheet', () => page.evaluate(() => window.quibShared === 1), 120);
        if (copies) {
          await waitUntil(page, 'the post copied', () => page.evaluate(() => window.quibCopied.length === 1), 120);
        } else {
          await waitForSteps(page, 60);
          assert.deepEqual(await page.evaluate(() => window.quibCopied), []);
        }
      } finally {
        await context.close();
      }
    });
  }

  test('a failed load says so inside the screen, and its button tries again', async () => {
    const context = await opened.browser.newContext(phone);
    try {
      const page = await context.newPage();
      await page.route('**/*.wasm', (route) => route.abort());
      await page.goto(`${opened.base}/index.html`);
      const retry = page.locator('#splash button');
      await retry.waitFor({ state: 'visible', timeout: 60_000 });
      const box = await page.locator('#splash p').boundingBox();
      assert.ok(box.width > 0 && box.x >= 16 && box.x + box.width <= phone.viewport.width - 16, JSON.stringify(box));
      await page.unroute('**/*.wasm');
      await retry.click();
      await waitForScene(page);
    } finally {
      await context.close();
    }
  });
});

describe('keys', () => {
  test('Enter goes on from how-to-play; Tab moves a ring that Enter presses', async () => {
    const { context, page } = await openPhone();
    try {
      await shown(page, 'HelpLayer');
      await page.keyboard.press('Enter');
      await shown(page, 'TitleLayer');
      const ring = async () => nodes(await scene(page), (n) => n.type === 'KeyFocus' && n.visible).length > 0;
      assert.equal(await ring(), false);
      // The sound switch, then the start button.
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      await waitUntil(page, 'the ring shown', ring, 60);
      await page.screenshot({ path: path.join(webBuild, 'screens', 'title-focus.png') });
      await page.keyboard.press('Enter');
      await waitForLayer(page, 'SelectLayer');
    } finally {
      await context.close();
    }
  });
});
