// The chat pane in Debian's Chromium over the fixture page, with 10,000
// loaded messages of mixed kinds, each figure beside its counterpart in the
// same page:
//   paint  one incoming message drawn and laid out (ms) after scrolling up
//          through 5,000 messages, beside the same pane holding only the
//          messages of its visible window;
//   bottom the same once the view is back at the bottom (the new row is
//          drawn and followed), beside the same;
//   nodes  the list's DOM nodes at that point, beside the same;
//   frame  the 95th-percentile frame while scrolling (ms), beside a plain
//          list of the same 10,000 bodies;
//   scan   the rich-text scan of crafted 16,000-character bodies (ms),
//          beside plain text of that length.
//   node bench/web/pane_bench.js
import { runPageBench } from './page_bench.js';

const MESSAGES = 10000;
const SCROLLED = 5000;
const GOALS = { paint: 1.5, bottom: 1.5, nodes: 1.5, frame: 1.5, scan: 3 };

// Runs in the page.
async function measure({ count, scrolled }) {
  const { mainStore } = window.lumbrioStores;
  const { richNodes } = await import('/src/rows/rich_text.js');
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const p95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];

  const start = Date.now() - (count + 100) * 60000;
  const bodies = ['Merhaba, nasılsın?', '*Yarın* _saat_ 10’da `ofiste` https://ornek.com/a', '👍👍', 'Uzun bir mesaj '.repeat(12)];
  const kinds = (i) => {
    if (i % 97 === 0) return { kind: 'system', body: JSON.stringify({ t: 'renamed', by: 'c1', name: 'Aile' }) };
    if (i % 89 === 0) return { kind: 'call', body: 'Giden sesli arama · 01:20' };
    if (i % 13 === 0) return { kind: 'file', body: '', file: { name: 'rapor.pdf', mime: 'application/pdf', size: 20480, local: false } };
    return { kind: 'text', body: bodies[i % bodies.length] };
  };
  const view = (i) => ({
    id: 'b' + i, conv: 'c1', fromMe: i < count && i % 3 === 0, ts: start + i * 60000, status: 'read', reactions: i % 7 === 0 ? { c1: '❤️' } : {},
    edited: false, deleted: false, sender: null, x: null, reply: null, once: false, ch: null, ...kinds(i),
  });
  const msgs = Array.from({ length: count }, (_, i) => view(i));

  await mainStore.open('c1');
  const paneList = () => document.querySelector('.message-list');
  // The pane's code loads when the first chat opens.
  while (!paneList()) await frame();
  const rowsIn = (el) => [...el.querySelectorAll('[data-id]')];
  const load = async (list) => {
    mainStore.set({ msgs: new Map([['c1', list]]), hasMore: new Map([['c1', false]]) });
    await settled();
    await frame();
    await frame();
  };
  // One incoming message after another, each timed from the event to its layout.
  async function paintTimes(next) {
    const times = [];
    for (let i = 0; i < 15; i++) {
      await frame();
      const t0 = performance.now();
      mainStore.onMessage(view(next + i));
      await settled();
      void document.body.offsetHeight;
      times.push(performance.now() - t0);
    }
    return median(times);
  }

  // The whole history, scrolled up by the user (frame by frame) until message `scrolled` from the end is at the top.
  await load(msgs);
  const el = paneList();
  const target = 'b' + (count - scrolled);
  for (let guard = 0; guard < 5000; guard++) {
    const row = el.querySelector(`[data-id="${target}"]`);
    if (row && row.getBoundingClientRect().top >= el.getBoundingClientRect().top) break;
    el.scrollTop -= 800;
    await frame();
  }
  await frame();
  const box = el.getBoundingClientRect();
  const visible = rowsIn(el)
    .filter((r) => {
      const at = r.getBoundingClientRect();
      return at.bottom > box.top && at.top < box.bottom;
    })
    .map((r) => r.dataset.id);
  const nodesLong = el.querySelectorAll('*').length;
  const paintLong = await paintTimes(count);
  el.scrollTop = el.scrollHeight;
  for (let i = 0; i < 4; i++) await frame();
  const paintBottom = await paintTimes(count + 15);

  // The same pane holding only what that view showed.
  const windowOnly = msgs.filter((m) => visible.includes(m.id));
  await load(windowOnly);
  const nodesWindow = paneList().querySelectorAll('*').length;
  const paintWindow = await paintTimes(count + 100);

  // Scrolling the whole history, beside a plain list of its bodies.
  await load(msgs);
  const plain = document.createElement('div');
  plain.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;overflow-y:auto;background:var(--chat-bg)`;
  document.body.append(plain);
  for (const m of msgs) {
    const row = document.createElement('div');
    row.className = 'row bubble-row';
    const bubble = document.createElement('div');
    bubble.className = 'bubble';
    bubble.textContent = m.body;
    row.append(bubble);
    plain.append(row);
  }
  async function scrollFrames(list) {
    list.scrollTop = list.scrollHeight;
    await frame();
    const gaps = [];
    let last = await frame();
    for (let i = 0; i < 150; i++) {
      list.scrollTop -= 60;
      const now = await frame();
      gaps.push(now - last);
      last = now;
    }
    return p95(gaps);
  }
  const frames = { list: await scrollFrames(paneList()), plain: await scrollFrames(plain) };
  plain.remove();

  const crafted = ['*_~`'.repeat(4000), '*a '.repeat(5334), '`\n'.repeat(8000), '_a*~'.repeat(4000)];
  const flat = 'x'.repeat(16000) + '*';
  // Warmed first; the rounds then take every body in turn, so that the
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
  return {
    rows: count,
    paint: { list: paintLong, plain: paintWindow },
    bottom: { list: paintBottom, plain: paintWindow },
    nodes: { list: nodesLong, plain: nodesWindow },
    frame: frames,
    scan,
  };
}

await runPageBench({
  ready: () => window.lumbrioStores?.mainStore.get().convs.size > 0,
  measure,
  arg: { count: MESSAGES, scrolled: SCROLLED },
  title: (rows) => `chat pane of ${rows} messages (pane / counterpart = ratio, goal; paint, frame and scan in ms)`,
  goals: GOALS,
});
