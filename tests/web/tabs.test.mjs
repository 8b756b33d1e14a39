// Two tabs of the game on one browser's storage: a tab that loaded the save
// earlier never writes that copy back over another tab's progress.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, phone, siteAndBrowser, steps, storedRow, waitUntil } from './harness.mjs';

const opened = siteAndBrowser();

// A tab of the game in `context`; `logs` collects its console.
function openTab(context, query) {
  return openPage(context, `${opened.base}/index.html${query}`);
}

// Resolves once every change the tab has asked for is in the storage.
async function settled(page) {
  await page.evaluate(() => Module.quibSaveStore.settled());
}

async function waitForLine(page, logs, line) {
  await waitUntil(page, () => `no "${line}" (last lines: ${logs.slice(-5)})`, () => logs.includes(line));
}

// Tab B plays round 1 at the display's pace; it is frozen (as the browser
// freezes a tab in the background) while tab A clears round 2 at full
// speed, then plays on to its own goal.
test('a tab that loaded the save earlier keeps the clear another tab made', async () => {
  const context = await opened.browser.newContext(phone);
  await context.addInitScript(() => {
    window.quibKeepAsked = 0;
    const persist = navigator.storage.persist.bind(navigator.storage);
    navigator.storage.persist = () => { window.quibKeepAsked += 1; return persist(); };
  });
  try {
    const first = await openTab(context, '?round=1&input=replays/round_01.txt&fast=1&frames=4000');
    await waitForLine(first.page, first.logs, 'result: goal frame=969 round=1');
    await settled(first.page);
    // Asked once, when the first round was cleared; the launch alone was no progress.
    assert.equal(await first.page.evaluate(() => window.quibKeepAsked), 1);
    await first.page.close();

    const b = await openTab(context, '?round=1&input=replays/round_01.txt&frames=4000');
    await waitUntil(b.page, 'tab B playing', async () => (await steps(b.page)) >= 60);
    await settled(b.page);
    const lifecycleB = await context.newCDPSession(b.page);
    await lifecycleB.send('Page.enable');
    await lifecycleB.send('Page.setWebLifecycleState', { state: 'frozen' });

    const a = await openTab(context, '?round=2&input=replays/round_02.txt&fast=1&frames=4000');
    await waitUntil(a.page, 'result of round 2', () => a.logs.some((line) => line.startsWith('result: goal')));
    await settled(a.page);
    assert.deepEqual(await storedRow(a.page), { no: 3, visits: 3 }, "tab A's clear and the three launches");
    assert.ok(!b.logs.some((line) => line.startsWith('result:')), 'tab B was frozen before its goal');

    await lifecycleB.send('Page.setWebLifecycleState', { state: 'active' });
    // Chromium paces the frames of the tab in front only.
    await b.page.bringToFront();
    await waitForLine(b.page, b.logs, 'result: goal frame=969 round=1');
    // Round select, after B's goal, shows what A stored.
    await waitForLine(b.page, b.logs, 'no:3');
    await settled(b.page);
    assert.deepEqual(await storedRow(b.page), { no: 3, visits: 3 }, 'round 3 stays open');
  } finally {
    await context.close();
  }
});
