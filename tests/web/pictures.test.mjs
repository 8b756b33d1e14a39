// The screens a player reaches before a round, on a page whose later
// pictures have not arrived: each is whole and takes its taps, launch after
// launch, the store-review prompt included.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { phone, siteAndBrowser, waitForScene, waitUntil } from './harness.mjs';
import { hasLayer, scene, shown, tap, tapButton, waitForLayer } from './screen.mjs';

const opened = siteAndBrowser();

// The prompt comes at launch counts 4, 8 and 12; "no" adds one to the
// count and "yes" twenty, so these answers meet all three within 13 launches.
const answers = ['mBtnNo.png', 'mBtnNo.png', 'mBtnYes.png'];

test('launches 1 to 13 before the rest of the pictures: every first screen whole and usable', async () => {
  // One phone for every launch; no worker, so every request meets the routes below.
  const context = await opened.browser.newContext({ ...phone, serviceWorkers: 'block' });
  const held = [];
  // The rest of the pictures never arrive while the test looks: the slowest link there is.
  await context.route(/-later\.[0-9a-f]+\.data$/, (route) => { held.push(route); });
  // The store page "yes" opens and the promotion list are elsewhere: nothing leaves this machine.
  await context.route((url) => url.hostname !== '127.0.0.1', (route) => route.abort());
  try {
    const page = await context.newPage();
    const logs = [];
    page.on('console', (message) => logs.push(message.text()));
    const prompted = [];
    for (let launch = 1; launch <= 13; ++launch) {
      if (launch > 1) {
        await page.evaluate(() => Module.quibSaveStore.settled());
      }
      logs.length = 0;
      await page.goto(`${opened.base}/index.html`);
      await waitForScene(page);
      if (launch === 1) {
        await shown(page, 'HelpLayer');
        await tap(page, 160, 40);
      }
      await shown(page, 'TitleLayer');
      if (hasLayer(await scene(page), 'VisitUtil')) {
        const answer = answers[prompted.length];
        prompted.push(launch);
        await tapButton(page, answer);
        await waitUntil(page, `launch ${launch}: the prompt answered ${answer}`,
          async () => !hasLayer(await scene(page), 'VisitUtil'), 60);
      }
      await tapButton(page, 'title_btn_start.png');
      await waitForLayer(page, 'SelectLayer');
      assert.deepEqual(logs.filter((line) => line.includes('cannot load')), [], `launch ${launch}`);
    }
    assert.deepEqual(prompted, [4, 7, 10], 'the launches that showed the prompt');
    assert.ok(held.length > 0, 'the rest of the pictures was never asked for');
  } finally {
    await context.close();
  }
});
