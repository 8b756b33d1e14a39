// The system's chromium, headless, for the browser tests and the web figures.
// Found through $CHROMIUM or on PATH, since browsers are not always where
// Debian puts them.
import { accessSync, constants } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this directory
    }
  }
  throw new Error('no chromium on PATH; set CHROMIUM to its path');
}

// No /dev/shm in bare containers; chromium refuses its sandbox to root only.
const chromiumArgs = () => [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-dev-shm-usage'];

// The page takes its test options (input scripts, fast, frames, promo, any
// round) only where this switch is on before its first script: in every
// page and frame of the tests' browsers, never from an address.
function switchTestOptionsOn(context) {
  return context.addInitScript(() => { window.quibTestOptions = true; }).then(() => context);
}

// A browser whose every context has the test options on; `playerSite`
// leaves them off, as a player's browser has them.
export async function launchChromium({ playerSite = false } = {}) {
  const browser = await chromium.launch({ executablePath: findChromium(), args: chromiumArgs() });
  if (playerSite) return browser;
  const newContext = browser.newContext.bind(browser);
  browser.newContext = (options) => newContext(options).then(switchTestOptionsOn);
  return browser;
}

// A browser profile kept in `userDataDir`, as a phone's own browser has, for
// what chromium allows only outside incognito (installing to the home screen).
export async function launchProfile(userDataDir, options) {
  return switchTestOptionsOn(await chromium.launchPersistentContext(userDataDir,
    { executablePath: findChromium(), args: chromiumArgs(), ...options }));
}

// Playwright turns off the storage partitioning browsers ship with, which
// leaves a frame on another site no storage of its own; this profile has it
// back. Its switches are read from its own file, past its package's exports.
const playwrightSwitches = require(path.join(path.dirname(require.resolve('playwright-core')),
  'lib/server/chromium/chromiumSwitches.js')).chromiumSwitches;

export function launchPartitionedProfile(userDataDir, options) {
  const features = playwrightSwitches.find((flag) => flag.startsWith('--disable-features='));
  const kept = features.split(/[=,]/).slice(1).filter((name) => name !== 'ThirdPartyStoragePartitioning');
  return launchProfile(userDataDir, {
    ...options,
    ignoreDefaultArgs: [features],
    args: [...chromiumArgs(), `--disable-features=${kept.join(',')}`],
  });
}
