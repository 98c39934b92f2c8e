// The chat list in Debian's Chromium over the fixture page with 2,000
// conversations, each figure beside a plain list of the same names and
// previews in the same page: the first render, the 95th-percentile frame
// time while scrolling, and applying one "contact" event.
//   node bench/web/web_bench.js
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { startBrowser, within } from '../../apps/desktop/web/tests/browser/harness.js';

const CHATS = 2000;
const GOALS = { render: 2, frame: 1.5, event: 2 };
const webDir = fileURLToPath(new URL('../../apps/desktop/web/', import.meta.url));
const { createServer } = await import(pathToFileURL(createRequire(webDir + 'package.json').resolve('vite')).href);

// Runs in the page: both lists measured the same way, medians of several runs.
async function measure(count) {
  const { mainStore } = window.lumbrioStores;
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
  const list = document.querySelector('.chat-list');
  const convs = mainStore.get().convs;
  const views = [...convs.values()];

  const plain = document.createElement('div');
  plain.style.cssText = `position:fixed;top:0;right:0;width:${list.clientWidth}px;height:${list.clientHeight}px;overflow-y:auto;background:var(--panel)`;
  document.body.append(plain);
  function buildPlain() {
    plain.textContent = '';
    for (const v of views) {
      const row = document.createElement('div');
      row.className = 'chat-row';
      const name = document.createElement('span');
      name.className = 'row-name';
      name.textContent = v.name;
      const preview = document.createElement('span');
      preview.className = 'row-preview';
      preview.textContent = v.lastBody;
      row.append(name, preview);
      plain.append(row);
    }
  }

  async function timed(work, runs) {
    const times = [];
    for (let i = 0; i < runs; i++) {
      await frame();
      const start = performance.now();
      await work(i);
      await settled();
      void document.body.offsetHeight;
      times.push(performance.now() - start);
    }
    return median(times);
  }

  // The chat list's own first render, measured from the store change.
  const renders = [];
  const plainRenders = [];
  for (let i = 0; i < 5; i++) {
    mainStore.set({ convs: new Map() });
    await settled();
    await frame();
    let start = performance.now();
    mainStore.set({ convs });
    await settled();
    void document.body.offsetHeight;
    renders.push(performance.now() - start);
    await frame();
    start = performance.now();
    buildPlain();
    await settled();
    void document.body.offsetHeight;
    plainRenders.push(performance.now() - start);
  }
  const render = { list: median(renders), plain: median(plainRenders) };

  async function scrollFrames(el) {
    el.scrollTop = 0;
    await frame();
    const gaps = [];
    let last = await frame();
    for (let i = 0; i < 150; i++) {
      el.scrollTop += 45;
      const now = await frame();
      gaps.push(now - last);
      last = now;
    }
    return p95(gaps);
  }
  const frameTimes = { list: await scrollFrames(list), plain: await scrollFrames(plain) };

  const target = views[Math.floor(count / 2)];
  const event = {
    list: await timed((i) => mainStore.onContact({ ...target, unread: i + 1, lastBody: `yeni ${i}` }), 20),
    plain: await timed((i) => {
      plain.children[Math.floor(count / 2)].lastChild.textContent = `yeni ${i}`;
    }, 20),
  };
  plain.remove();
  return { rows: convs.size, render, frame: frameTimes, event };
}

const server = await within(
  createServer({
    root: webDir,
    logLevel: 'warn',
    server: { host: '127.0.0.1', port: 0, strictPort: false },
    optimizeDeps: { noDiscovery: true },
  }).then((s) => s.listen()),
  'vite start',
);
const browser = await startBrowser();
try {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.goto(`${server.resolvedUrls.local[0]}tests/fixture/index.html?chats=${CHATS}`);
  await page.waitForFunction(
    (n) => window.lumbrioStores?.mainStore.get().convs.size === n && document.querySelector('.chat-list .chat-row'),
    CHATS,
    { timeout: 60_000 },
  );
  const result = await page.evaluate(measure, CHATS);
  console.log(`chat list of ${result.rows} conversations (ms, chat list / plain list = ratio, goal)`);
  for (const key of ['render', 'frame', 'event']) {
    const { list, plain } = result[key];
    const ratio = list / Math.max(plain, 0.01);
    console.log(`${key.padEnd(7)} ${list.toFixed(2).padStart(8)} ${plain.toFixed(2).padStart(8)}  ${ratio.toFixed(2)}x  (≤ ${GOALS[key]}x)`);
  }
} finally {
  await browser.close();
  await server.close();
}
