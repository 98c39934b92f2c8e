// The picker in Debian's Chromium over the fixture page, with a library of
// 1,000 stickers in packs and 300 GIFs: the emoji picker's open time (the
// click to the second animation frame after it; the first open of ten fresh
// pages once they have settled, and ten opens on one page), and the sticker
// panel's time to its placeholders and to the pictures in view, with the
// `sticker_data` calls it made, the most at once, and the pictures kept after
// scrolling through the whole library.
//   node bench/web/pickers_bench.js
import { withFixturePage } from './page_bench.js';

const STICKERS = 1000;
const GIFS = 300;
const OPENS = 10;
const GOALS_MS = { emoji: 100, placeholders: 150, pictures: 1000 };
const MAX_AT_ONCE = 6;

// In the page: the chat is open and its composer drawn.
const ready = () => !!document.querySelector('.emoji-button');
// In the page: its fonts are in and its start-up work is done, as when a person first reaches for the button.
const settled = () => document.fonts.ready.then(() => new Promise((resolve) => requestIdleCallback(resolve, { timeout: 2000 })));

// In the page: opens the emoji picker; ms from the click to the second frame after it.
async function openEmoji() {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  localStorage.setItem('ifade_sekme', 'emoji');
  const t0 = performance.now();
  document.querySelector('.emoji-button').click();
  await frame();
  await frame();
  const ms = performance.now() - t0;
  if (!document.querySelector('.picker .emoji-cell')) throw new Error('no emoji drawn');
  document.querySelector('.emoji-button').click();
  await frame();
  return ms;
}

// In the page: the library answered from the fixture's transport, then the sticker panel opened.
async function stickerPanel({ stickers, gifs }) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const until = async (test) => {
    while (!test()) await frame();
  };
  const { stickerPictures, MAX_KEPT } = await import('/src/pickers/sticker_pictures.js');
  const canvas = new OffscreenCanvas(96, 96);
  const paint = canvas.getContext('2d');
  const pngOf = async (i) => {
    paint.fillStyle = `hsl(${(i * 37) % 360} 60% 50%)`;
    paint.fillRect(0, 0, 96, 96);
    return new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
  };
  const pictures = await Promise.all(Array.from({ length: 16 }, (_, i) => pngOf(i)));
  const item = (id, mime) => ({ id, mime, width: 96, height: 96, name: id });
  const packs = [];
  for (let at = 0; at < stickers; at += 120) {
    const items = Array.from({ length: Math.min(120, stickers - at) }, (_, i) => item(`s${at + i}`, 'image/png'));
    packs.push({ id: `p${packs.length}`, name: `Paket ${packs.length + 1}`, items });
  }
  const lib = { packs, gifs: Array.from({ length: gifs }, (_, i) => item(`g${i}`, 'image/gif')), favorites: [], recents: [], builtin: [] };
  let calls = 0;
  let atOnce = 0;
  let most = 0;
  const answers = window.lumbrioFixture.answers;
  answers.sticker_lib = () => new Promise((resolve) => setTimeout(() => resolve(lib), 5));
  answers.sticker_data = ({ id }) => {
    calls++;
    most = Math.max(most, ++atOnce);
    return new Promise((resolve) =>
      setTimeout(() => {
        atOnce--;
        resolve(pictures[Number(id.slice(1)) % pictures.length]);
      }, 8),
    );
  };

  const cells = () => [...document.querySelectorAll('.picker .sticker-cell')];
  const inView = () => {
    const box = document.querySelector('.picker .panel-lines').getBoundingClientRect();
    return cells().filter((c) => {
      const r = c.getBoundingClientRect();
      return r.bottom > box.top && r.top < box.bottom;
    });
  };
  const loaded = (cell) => {
    const img = cell.querySelector('img');
    return !!img && img.complete && img.naturalWidth > 0;
  };

  document.querySelector('.emoji-button').click();
  await until(() => document.querySelector('.picker [role=tab]'));
  const t0 = performance.now();
  document.querySelectorAll('.picker .picker-mode')[1].click();
  await until(() => cells().length > 0);
  const placeholders = performance.now() - t0;
  await until(() => inView().length > 0 && inView().every(loaded));
  const shown = performance.now() - t0;
  const firstCalls = calls;
  const visible = inView().length;
  const drawnFirst = cells().length;

  const list = document.querySelector('.picker .panel-lines');
  while (list.scrollTop + list.clientHeight < list.scrollHeight - 1) {
    list.scrollTop += 120;
    await frame();
  }
  await new Promise((resolve) => setTimeout(resolve, 300));
  return { placeholders, shown, firstCalls, visible, drawnFirst, calls, most, kept: stickerPictures.size(), maxKept: MAX_KEPT };
}

const p95 = (values) => [...values].sort((x, y) => x - y)[Math.ceil(values.length * 0.95) - 1];
const ms = (value) => `${value.toFixed(1)} ms`;

await withFixturePage('?chat=c1', async (page) => {
  const cold = [];
  for (let i = 0; i < OPENS; i++) {
    if (i) await page.reload();
    await page.waitForFunction(ready, null, { timeout: 60_000 });
    await page.evaluate(settled);
    cold.push(await page.evaluate(openEmoji));
  }
  const warm = [];
  for (let i = 0; i < OPENS; i++) warm.push(await page.evaluate(openEmoji));
  const panel = await page.evaluate(stickerPanel, { stickers: STICKERS, gifs: GIFS });

  const verdict = (ok) => (ok ? 'met' : 'MISSED');
  console.log(`emoji picker, ${OPENS} opens each (click to the second frame; goal p95 under ${GOALS_MS.emoji} ms)`);
  console.log(`  cold  p95 ${ms(p95(cold))}  (${cold.map((v) => v.toFixed(0)).join(' ')})  ${verdict(p95(cold) < GOALS_MS.emoji)}`);
  console.log(`  warm  p95 ${ms(p95(warm))}  (${warm.map((v) => v.toFixed(0)).join(' ')})  ${verdict(p95(warm) < GOALS_MS.emoji)}`);
  console.log(`sticker panel over ${STICKERS} stickers and ${GIFS} GIFs`);
  console.log(`  placeholders ${ms(panel.placeholders)} (goal under ${GOALS_MS.placeholders} ms)  ${verdict(panel.placeholders < GOALS_MS.placeholders)}`);
  console.log(`  pictures in view ${ms(panel.shown)} (goal within ${GOALS_MS.pictures} ms)  ${verdict(panel.shown <= GOALS_MS.pictures)}`);
  console.log(
    `  sticker_data calls for the first view: ${panel.firstCalls} for ${panel.visible} cells in view, ${panel.drawnFirst} drawn  ${verdict(panel.firstCalls <= panel.drawnFirst)}`,
  );
  console.log(`  most at once: ${panel.most} (at most ${MAX_AT_ONCE})  ${verdict(panel.most <= MAX_AT_ONCE)}`);
  console.log(`  after scrolling through all: ${panel.calls} calls, ${panel.kept} pictures kept (at most ${panel.maxKept})  ${verdict(panel.kept <= panel.maxKept)}`);
});
