// The browser's back in a tab of the game's own, driven by the page's own
// history navigation: on every screen it does what the back key does, and on
// the title, where the back key ends the game, the tab goes back to the page
// before. Run with the other browser tests by `make test-web`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { kHungMs, phone, siteAndBrowser, waitForScene, waitForSteps, waitUntil } from './harness.mjs';
import { nodes, scene, shown, tapButton } from './screen.mjs';

const opened = siteAndBrowser();

async function back(page) {
  await page.evaluate(() => history.back());
}

async function pauseShown(page) {
  const [dialog] = nodes(await scene(page), (n) => n.image === 'pause_base.png');
  return Boolean(dialog && dialog.visible);
}

test('back is the back key on every screen, and leaves from the title', async () => {
  const context = await opened.browser.newContext(phone);
  try {
    const page = await context.newPage();
    await page.goto('about:blank');
    await page.goto(`${opened.base}/index.html`);
    await waitForScene(page);
    await shown(page, 'HelpLayer');
    // The page's two entries are made from the player's first key or tap.
    const entries = await page.evaluate(() => history.length);
    await page.keyboard.press('a');
    await waitUntil(page, 'the page\'s history entries', () => page.evaluate((n) => history.length === n + 2, entries));
    const trapped = await page.evaluate(() => history.length);

    // How-to-play goes on to the title; the entry is put back each time.
    await back(page);
    await shown(page, 'TitleLayer');
    assert.equal(await page.evaluate(() => history.length), trapped);

    // Round select returns to the title.
    await tapButton(page, 'title_btn_start.png');
    await shown(page, 'SelectLayer');
    await back(page);
    await shown(page, 'TitleLayer');

    // A round pauses, and stays on its screen.
    await tapButton(page, 'title_btn_start.png');
    await shown(page, 'SelectLayer');
    await tapButton(page, 'select_btn_red.png');
    await shown(page, 'GameLayer');
    assert.equal(await pauseShown(page), false);
    await back(page);
    await waitUntil(page, 'the pause dialog', () => pauseShown(page), 120);
    // Two backs in one task stay in the game, the round paused.
    const url = page.url();
    await page.evaluate(() => { history.back(); history.back(); });
    await waitForSteps(page, 60);
    assert.equal(page.url(), url);
    assert.equal(await pauseShown(page), true);
    await waitUntil(page, 'the entries put back', () => page.evaluate((n) => history.length === n, trapped));

    // Giving up leads to the result screen, whose back returns to the title.
    await tapButton(page, 'pause_btn_yes.png');
    await shown(page, 'ResultLayer');
    await back(page);
    await shown(page, 'TitleLayer');

    // Back on the title ends the game, and the tab goes back to the page before.
    await back(page);
    await page.waitForURL('about:blank', { timeout: kHungMs });
  } finally {
    await context.close();
  }
});
