// The shared-media panel of a chat with 1,000 photos in Debian's Chromium over
// the fixture page: time to the first screenful of loaded tiles, the longest
// frame gap while scrolling through all of them, and the bytes the page asks
// the back end for, each beside a plain windowed grid of the same tiles.
//   node bench/web/shared_media_bench.js
import { runPageBench } from './page_bench.js';

const PHOTOS = 1000;
const GOALS = { first: 1.5, gap: 1.5, bytes: 1.5 };

// Runs in the page.
async function measure(count) {
  const { mainStore } = window.lumbrioStores;
  const { useTransport } = await import('/src/api/transport.js');
  const { registerDialog } = await import('/src/ui/dialogs.js');
  const { SharedMedia } = await import('/src/attachments/SharedMedia.jsx');
  // Its own dialog: the fixture brings a contact dialog of its own.
  registerDialog('bench-media', { title: 'Medya', component: () => SharedMedia({ conv: 'bench' }) });
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

  // Every photo's bytes: a small PNG, different per id so nothing is shared.
  const canvas = new OffscreenCanvas(160, 160);
  const paint = canvas.getContext('2d');
  const pngOf = async (i) => {
    paint.fillStyle = `hsl(${(i * 37) % 360} 60% 50%)`;
    paint.fillRect(0, 0, 160, 160);
    return new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
  };
  const bytes = await Promise.all(Array.from({ length: count }, (_, i) => pngOf(i)));
  const start = Date.now() - count * 60000;
  const msgs = bytes.map((_, i) => ({
    id: `p${i}`, conv: 'bench', fromMe: false, body: '', ts: start + i * 60000, status: 'read', kind: 'file',
    file: { name: `foto-${i}.png`, mime: 'image/png', size: bytes[i].length, local: true, width: 160, height: 160 },
    once: false, deleted: false, x: null,
  }));
  let asked = 0;
  const transport = {
    kind: 'bench',
    invoke(cmd, args) {
      if (cmd === 'messages') return Promise.resolve(args.limit === 5000 ? msgs : msgs.slice(-60));
      if (cmd === 'file_data') {
        const b = bytes[Number(args.id.slice(1))];
        asked += b.length;
        return new Promise((resolve) => setTimeout(() => resolve(b), 2));
      }
      return Promise.resolve(null);
    },
    invokeRaw: () => Promise.resolve(null),
    subscribe: () => () => {},
  };
  useTransport(transport);

  const loadedTiles = (root) => [...root.querySelectorAll('img')].filter((img) => img.complete && img.naturalWidth > 0).length;
  const until = async (test) => {
    while (!test()) await frame();
  };

  async function scrollGaps(el) {
    let longest = 0;
    let last = await frame();
    while (el.scrollTop + el.clientHeight < el.scrollHeight - 1) {
      el.scrollTop += 96;
      const now = await frame();
      longest = Math.max(longest, now - last);
      last = now;
    }
    return longest;
  }

  // The panel, in a dialog as in the chat's information.
  mainStore.onContact({ userId: 'bench', name: 'Bench', username: null, lastBody: null, lastTs: 0, unread: 0, markedUnread: false, group: null });
  await mainStore.open('bench');
  await until(() => document.querySelector('.message-list'));
  let t0 = performance.now();
  mainStore.setModal('bench-media');
  const panel = () => document.querySelector('.shared-media');
  await until(() => panel()?.querySelector('.media-grid') && loadedTiles(panel()) >= 16);
  const panelFirst = performance.now() - t0;
  const grid = panel().querySelector('.media-grid');
  const box = grid.getBoundingClientRect();
  const panelGap = await scrollGaps(grid);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const panelBytes = asked;
  mainStore.setModal(null);

  const host = document.createElement('div');
  host.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;background:var(--panel);z-index:99`;
  document.body.append(host);

  // A plain windowed grid of the same tiles: four a row, rows drawn in view.
  asked = 0;
  const urls = new Map();
  const plain = document.createElement('div');
  plain.style.cssText = 'position:absolute;inset:0;overflow-y:auto';
  const inner = document.createElement('div');
  inner.style.cssText = `position:relative;height:${Math.ceil(count / 4) * 96}px`;
  plain.append(inner);
  const drawPlain = () => {
    inner.textContent = '';
    const first = Math.max(0, Math.floor(plain.scrollTop / 96) - 2);
    const last = Math.min(Math.ceil(count / 4), first + Math.ceil(box.height / 96) + 4);
    for (let row = first; row < last; row++) {
      for (let col = 0; col < 4 && row * 4 + col < count; col++) {
        const id = `p${row * 4 + col}`;
        const img = document.createElement('img');
        img.style.cssText = `position:absolute;top:${row * 96}px;left:${col * 25}%;width:25%;height:96px;object-fit:cover`;
        if (!urls.has(id)) {
          urls.set(id, transport.invoke('file_data', { id }).then((b) => URL.createObjectURL(new Blob([b], { type: 'image/png' }))));
        }
        urls.get(id).then((url) => (img.src = url));
        inner.append(img);
      }
    }
  };
  t0 = performance.now();
  host.append(plain);
  plain.addEventListener('scroll', drawPlain, { passive: true });
  drawPlain();
  await until(() => loadedTiles(host) >= 16);
  const plainFirst = performance.now() - t0;
  const plainGap = await scrollGaps(plain);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const plainBytes = asked;
  host.remove();
  return {
    rows: count,
    first: { list: panelFirst, plain: plainFirst },
    gap: { list: panelGap, plain: plainGap },
    bytes: { list: panelBytes / 1024, plain: plainBytes / 1024 },
  };
}

await runPageBench({
  ready: () => window.lumbrioStores?.mainStore.get().convs.size > 0,
  measure,
  arg: PHOTOS,
  title: (rows) =>
    `shared media of ${rows} photos (first screenful ms, longest frame gap ms, KiB asked; panel / plain grid = ratio, goal; ` +
    'first screenful under 500 ms, no gap over 50 ms)',
  goals: GOALS,
});
