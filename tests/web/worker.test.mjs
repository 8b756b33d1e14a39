// The service worker on a returning player's phone: a deploy reaches it in
// one visit, and a network that never answers does not keep the game from
// starting. Run with the other browser tests by `make test-web`.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { installed, phone, root, siteAndBrowser, startServer, waitForScene, waitUntil, webBuild } from './harness.mjs';
import { startProxy } from './proxy.mjs';

const opened = siteAndBrowser();

// A site of its own, packaged from a copy of the linked page; `change`
// edits that copy's files before it is packaged again.
async function ownSite() {
  const out = mkdtempSync(path.join(tmpdir(), 'quib-deploy-'));
  const link = mkdtempSync(path.join(tmpdir(), 'quib-link-'));
  cpSync(path.join(webBuild, 'link'), link, { recursive: true });
  const packageSite = () => new Promise((resolve, reject) => {
    const child = spawn('python3', [path.join(root, 'programs/web/package.py'), '--link', link,
      '--resources', path.join(root, 'build/Resources'),
      '--web-resources', path.join(root, 'build/web-assets/Resources'),
      '--font', path.join(webBuild, 'fonts/labels.otf'), '--icons', path.join(root, 'build/web-assets/icons'),
      '--first-pictures', path.join(root, 'programs/web/first-pictures.txt'), '--out', out], { stdio: 'inherit' });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`package.py exited with ${code}`))));
  });
  await packageSite();
  const [, address] = await startServer([path.join(root, 'programs/web/serve.py'), '--dir', out, '--port', '0'],
    /(http:\/\/127\.0\.0\.1:\d+)\//);
  return {
    out, address,
    async change(file, edit) {
      writeFileSync(path.join(link, file), edit(readFileSync(path.join(link, file), 'utf8')));
      await packageSite();
    },
  };
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

describe('a deploy reaches a returning player in one visit', () => {
  // The program's glue changes, or only the page (whose name stays).
  const changes = [
    { name: 'a new program', file: 'index.js', edit: (text) => `${text}\nconsole.log("quib: the new build");\n` },
    { name: 'a new page alone', file: 'index.html',
      edit: (text) => text.replace('</body>', '<script>console.log("quib: the new build")</script>\n</body>') },
  ];
  for (const { name, file, edit } of changes) {
    test(`${name}: one visit installs it, and the next start offline runs it`, async () => {
      const site = await ownSite();
      const context = await opened.browser.newContext(phone);
      try {
        let page = await context.newPage();
        await page.goto(`${site.address}/index.html`);
        await waitForScene(page);
        await installed(page);
        const [oldCache] = await cacheNames(page);
        await page.close();

        await site.change(file, edit);
        // One visit of ten seconds of the game's frames: the game runs the
        // version it has, while the new one is fetched and kept in its place.
        page = await context.newPage();
        await page.goto(`${site.address}/index.html`);
        await waitForScene(page);
        await waitUntil(page, 'the new version kept, the old one dropped', () => page.evaluate(async (old) => {
          const names = await caches.keys();
          return names.length === 1 && names[0] !== old &&
            await (await caches.open(names[0])).match('version.json') !== undefined;
        }, oldCache), 600);
        await page.close();

        await context.setOffline(true);
        page = await context.newPage();
        const logs = [];
        page.on('console', (message) => logs.push(message.text()));
        await page.goto(`${site.address}/index.html`);
        await waitForScene(page);
        assert.ok(logs.includes('quib: the new build'), 'the new build runs offline');
        const names = await cacheNames(page);
        assert.equal(names.length, 1, 'one version kept');
        assert.notEqual(names[0], oldCache, 'the old version\'s files dropped');
      } finally {
        await context.close();
      }
    });
  }
});

test('a returning player\'s game starts while the network never answers', async () => {
  const proxy = await startProxy(opened.base);
  const context = await opened.browser.newContext(phone);
  try {
    let page = await context.newPage();
    await page.goto(`${proxy.address}/index.html`);
    await waitForScene(page);
    await installed(page);
    await page.close();

    proxy.hang();
    page = await context.newPage();
    await page.goto(`${proxy.address}/index.html`);
    await waitForScene(page);
    // Meanwhile the page looked for a newer version, which never came.
    await waitUntil(page, 'a request for a newer version', () => proxy.unanswered() > 0);
  } finally {
    await context.close();
    await proxy.close();
  }
});
