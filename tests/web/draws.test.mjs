// One drawing per display frame: the page counts its display frames (the
// browser's animation-frame callbacks) and the frames the game draws (its
// renderer clears WebGL once per drawing), and the game reports its steps.
// Run with the other browser tests by `make test-web`.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { phone, siteAndBrowser, waitForScene, waitForSteps } from './harness.mjs';

const opened = siteAndBrowser();

function countFrames() {
  window.quibFrames = { display: 0, drawn: 0 };
  const request = window.requestAnimationFrame.bind(window);
  // Every callback of one display frame gets that frame's time, and the
  // tests' own waits ask for callbacks too.
  let last = null;
  window.requestAnimationFrame = (callback) => request((time) => {
    if (time !== last) window.quibFrames.display++;
    last = time;
    callback(time);
  });
  for (const context of [WebGLRenderingContext, WebGL2RenderingContext]) {
    const clear = context.prototype.clear;
    context.prototype.clear = function (mask) {
      window.quibFrames.drawn++;
      return clear.call(this, mask);
    };
  }
}

async function counts(page) {
  return page.evaluate(() => ({
    ...window.quibFrames,
    steps: JSON.parse(Module.ccall('quib_loop_counts', 'string', [], [])).steps,
  }));
}

// Waits until the game has run `steps` more steps; returns what each count grew by.
async function over(page, steps) {
  const from = await counts(page);
  await waitForSteps(page, steps);
  const to = await counts(page);
  return { display: to.display - from.display, drawn: to.drawn - from.drawn, steps: to.steps - from.steps };
}

describe('drawing once per display frame', () => {
  // Paced by the display on a slow phone (the CPU slowed 4 times, so frames
  // fall behind and catch up with several steps); unpaced, steps back to back.
  const cases = [
    { name: 'paced, on a slowed CPU', query: '?round=1', throttle: 4 },
    { name: 'unpaced (fast=1)', query: '?round=1&fast=1', throttle: 1 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const context = await opened.browser.newContext(phone);
      try {
        const page = await context.newPage();
        await page.addInitScript(countFrames);
        const cdp = await context.newCDPSession(page);
        await page.goto(`${opened.base}/index.html${c.query}`);
        await waitForScene(page);
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: c.throttle });
        const grown = await over(page, 240);
        assert.ok(grown.drawn >= 1, `nothing drawn: ${JSON.stringify(grown)}`);
        assert.ok(grown.drawn <= grown.steps, `more drawings than steps: ${JSON.stringify(grown)}`);
        if (c.throttle > 1) {
          assert.ok(grown.drawn <= grown.display, `more than one drawing per display frame: ${JSON.stringify(grown)}`);
        } else {
          assert.ok(grown.steps >= 2 * grown.drawn, `unpaced steps are not drawn one by one: ${JSON.stringify(grown)}`);
        }
      } finally {
        await context.close();
      }
    });
  }
});
