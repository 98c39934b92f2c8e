// The chat list in Debian's Chromium over the fixture page with 2,000
// conversations, each figure beside a plain list of the same names and
// previews in the same page: the first render, the 95th-percentile frame
// time while scrolling, and applying one "contact" event.
//   node bench/web/web_bench.js
import { runPageBench } from './page_bench.js';

const CHATS = 2000;
const GOALS = { render: 2, frame: 1.5, event: 2 };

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

await runPageBench({
  query: `?chats=${CHATS}`,
  ready: (n) => window.lumbrioStores?.mainStore.get().convs.size === n && document.querySelector('.chat-list .chat-row'),
  measure,
  arg: CHATS,
  title: (rows) => `chat list of ${rows} conversations (ms, chat list / plain list = ratio, goal)`,
  goals: GOALS,
});
