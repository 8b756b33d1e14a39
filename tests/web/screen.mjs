// The game's screens as the browser tests read and touch them: the running
// scene graph, and taps on design points. `target` is the page, or the frame
// the game runs in; taps go through the page's touch screen, the game's
// frame filling its viewport.
import assert from 'node:assert/strict';
import { phone, waitForSteps, waitUntil } from './harness.mjs';

export const design = { width: 320, height: 568 };

export async function scene(target) {
  return JSON.parse(await target.evaluate(() => Module.ccall('quib_scene_json', 'string', [], [])));
}

export function nodes(tree, wanted, found = []) {
  if (wanted(tree)) found.push(tree);
  for (const child of tree.children || []) nodes(child, wanted, found);
  return found;
}

export function hasLayer(tree, type) {
  return nodes(tree, (n) => n.type === type).length > 0;
}

// Waits until the running scene holds a layer of `type`: any screen change
// and its fade take far fewer frames than `withinSteps`.
export async function waitForLayer(target, type, withinSteps = 600) {
  await waitUntil(target, `no ${type}`, async () => hasLayer(await scene(target), type), withinSteps);
}

// Waits until a screen of `type` is shown and its fade in (30 steps) over:
// the game takes no key or tap while it fades.
export async function shown(target, type) {
  await waitForLayer(target, type);
  await waitForSteps(target, 36);
}

// Where a design point (origin bottom left) is on the page, in CSS pixels:
// the design area is scaled whole into the viewport and centred.
export function toPage(x, y) {
  const { width, height } = phone.viewport;
  const scale = Math.min(width / design.width, height / design.height);
  const left = (width - design.width * scale) / 2;
  const bottom = (height - design.height * scale) / 2;
  return { x: left + x * scale, y: height - (bottom + y * scale) };
}

export async function tap(page, x, y) {
  const at = toPage(x, y);
  await page.touchscreen.tap(at.x, at.y);
}

async function centreOf(target, image) {
  const found = nodes(await scene(target), (n) => n.image === image && n.type === 'ImageButton');
  assert.ok(found.length > 0, `no button ${image}`);
  return found[0].screen;
}

export async function tapButton(page, image, target = page) {
  const { x, y } = await centreOf(target, image);
  await tap(page, x, y);
}
