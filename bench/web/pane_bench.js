// The chat pane in Debian's Chromium over the fixture page: 10,000 loaded
// messages of mixed kinds (first render and 95th-percentile scroll frame
// time, each beside a plain list of the same bodies), and the rich-text scan
// of crafted 16,000-character bodies beside plain text of that length.
//   node bench/web/pane_bench.js
import { runPageBench } from './page_bench.js';

const MESSAGES = 10000;
const GOALS = { render: 2.5, frame: 1.5, scan: 3 };

// Runs in the page.
async function measure(count) {
  const { mainStore } = window.lumbrioStores;
  const { richNodes } = await import('/src/rows/rich_text.js');
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];

  const start = Date.now() - count * 60000;
  const bodies = ['Merhaba, nasılsın?', '*Yarın* _saat_ 10’da `ofiste` https://ornek.com/a', '👍👍', 'Uzun bir mesaj '.repeat(12)];
  const kinds = (i) => {
    if (i % 97 === 0) return { kind: 'system', body: JSON.stringify({ t: 'renamed', by: 'c1', name: 'Aile' }) };
    if (i % 89 === 0) return { kind: 'call', body: 'Giden sesli arama · 01:20' };
    if (i % 13 === 0) return { kind: 'file', body: '', file: { name: 'rapor.pdf', mime: 'application/pdf', size: 20480, local: false } };
    return { kind: 'text', body: bodies[i % bodies.length] };
  };
  const msgs = Array.from({ length: count }, (_, i) => ({
    id: 'b' + i, conv: 'c1', fromMe: i % 3 === 0, ts: start + i * 60000, status: 'read', reactions: i % 7 === 0 ? { c1: '❤️' } : {},
    edited: false, deleted: false, sender: null, x: null, reply: null, once: false, ch: null, ...kinds(i),
  }));

  await mainStore.open('c1');
  const paneList = () => document.querySelector('.message-list');
  // The pane's code loads when the first chat opens.
  while (!paneList()) await frame();
  const box = paneList().getBoundingClientRect();
  const plain = document.createElement('div');
  plain.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;overflow-y:auto;background:var(--chat-bg)`;
  document.body.append(plain);
  const buildPlain = () => {
    plain.textContent = '';
    for (const m of msgs) {
      const row = document.createElement('div');
      row.className = 'row bubble-row';
      const bubble = document.createElement('div');
      bubble.className = 'bubble';
      bubble.textContent = m.body;
      row.append(bubble);
      plain.append(row);
    }
  };

  const renders = [];
  const plainRenders = [];
  for (let i = 0; i < 3; i++) {
    mainStore.set({ msgs: new Map([['c1', []]]) });
    await settled();
    await frame();
    let t0 = performance.now();
    mainStore.set({ msgs: new Map([['c1', msgs.map((m) => ({ ...m }))]]) });
    await settled();
    void document.body.offsetHeight;
    renders.push(performance.now() - t0);
    await frame();
    t0 = performance.now();
    buildPlain();
    void document.body.offsetHeight;
    plainRenders.push(performance.now() - t0);
  }

  async function scrollFrames(el) {
    el.scrollTop = el.scrollHeight;
    await frame();
    const gaps = [];
    let last = await frame();
    for (let i = 0; i < 150; i++) {
      el.scrollTop -= 60;
      const now = await frame();
      gaps.push(now - last);
      last = now;
    }
    return p95(gaps);
  }
  // No older page may load while scrolling: the whole history is already in.
  mainStore.set({ hasMore: new Map([['c1', false]]) });
  const frames = { list: await scrollFrames(paneList()), plain: await scrollFrames(plain) };
  plain.remove();

  const crafted = ['*_~`'.repeat(4000), '*a '.repeat(5334), '`\n'.repeat(8000), '_a*~'.repeat(4000)];
  const flat = 'x'.repeat(16000) + '*';
  // Warmed first: the pane draws only the rows near its view, so the scan may
  // still be cold here. The rounds then take every body in turn, so that the
  // machine's changing load falls on all of them alike.
  const scanned = [...crafted, flat];
  for (const body of scanned) for (let i = 0; i < 5; i++) richNodes(body);
  const times = scanned.map(() => []);
  for (let round = 0; round < 15; round++) {
    scanned.forEach((body, k) => {
      const t0 = performance.now();
      richNodes(body);
      times[k].push(performance.now() - t0);
    });
  }
  const medians = times.map(median);
  const scan = { list: Math.max(...medians.slice(0, -1)), plain: medians[medians.length - 1] };
  return { rows: count, render: { list: median(renders), plain: median(plainRenders) }, frame: frames, scan };
}

await runPageBench({
  ready: () => window.lumbrioStores?.mainStore.get().convs.size > 0,
  measure,
  arg: MESSAGES,
  title: (rows) => `chat pane of ${rows} messages (ms, pane / plain = ratio, goal)`,
  goals: GOALS,
});
