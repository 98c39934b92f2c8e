// The story viewer and the avatar editor in Debian's Chromium over the
// fixture page:
//   next     the viewer over 40 local photo stories of 5 MiB each: ms from
//            the next key to the next picture decoded and drawn (median,
//            95th percentile, most), each item shown for a second first,
//            and again stepping back to back; goal under 200 ms;
//   memory   the browser's PSS (all its processes, after the page's garbage
//            is collected) with the stories listed and the viewer closed,
//            at its peak while stepping through all 40, and after all 40
//            once a memory-pressure signal has made the browser drop its
//            own caches (decoded pictures), both times; beside the bytes
//            the viewer's cache held; goal: what stays grows within the
//            cache's bound (200 MiB);
//   drag     the editor over a 6000 × 4000 JPEG during a scripted drag of
//            240 frames: the 95th percentile of the frames' times (from a
//            frame's start until its drawing is done), goal under 16.7 ms,
//            and of the intervals between frames.
//   node bench/web/stories_bench.js
import { withFixturePage } from './page_bench.js';
import { browserPid, pssOf } from './process_memory.js';

const STORIES = 40;
const STORY_BYTES = 5 * 1024 * 1024;
const DRAG_FRAMES = 240;
const DWELL_MS = 1000;
const GOALS = { nextMs: 200, frameMs: 16.7 };

const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
const mib = (bytes) => (bytes / 1048576).toFixed(1);

// In the page: a bench transport over the fixture's, answering `stories`
// with 40 photo stories of one author and `story_data` with a fresh 5 MiB
// JPEG each time (one noisy picture, its size made up by comment segments,
// the story's number in the first), and `read_local_file` with a 6000 × 4000
// JPEG for the editor.
async function install({ count, bytes }) {
  const { useTransport } = await import('/src/api/transport.js');
  const fixture = window.lumbrioFixture;
  const noisy = async (width, height, quality) => {
    const canvas = new OffscreenCanvas(width, height);
    const ctx = canvas.getContext('2d');
    const gradient = ctx.createLinearGradient(0, 0, width, height);
    gradient.addColorStop(0, '#2a8bd8');
    gradient.addColorStop(1, '#e0457b');
    ctx.fillStyle = gradient;
    ctx.fillRect(0, 0, width, height);
    const pixels = ctx.getImageData(0, 0, width, height);
    for (let i = 0; i < pixels.data.length; i += 4) {
      const n = (Math.random() - 0.5) * 90;
      pixels.data[i] += n;
      pixels.data[i + 1] += n;
      pixels.data[i + 2] += n;
    }
    ctx.putImageData(pixels, 0, 0);
    return new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg', quality })).arrayBuffer());
  };
  let base = null;
  for (let quality = 0.95; !base || base.length > bytes; quality -= 0.05) base = await noisy(3000, 2000, quality);
  // SOI, then comment segments (FF FE, a 16-bit length that counts itself) up to `bytes`.
  const storyBytes = (n) => {
    const out = new Uint8Array(bytes);
    out.set([0xff, 0xd8]);
    let at = 2;
    let left = bytes - base.length;
    while (left > 0) {
      const segment = Math.min(65535 + 2, left);
      const length = segment - 2;
      out.set([0xff, 0xfe, length >> 8, length & 255], at);
      if (at === 2) out.set(new TextEncoder().encode(`story ${n}`), at + 4);
      at += segment;
      left -= segment;
    }
    out.set(base.subarray(2), at);
    return out;
  };
  const now = Date.now();
  const { story } = await import('/tests/support/views.js');
  const stories = Array.from({ length: count }, (_, i) =>
    story(i.toString(16).padStart(32, '0'), 'c1', now - (count - i) * 1000, { kind: 'image', text: null }),
  );
  const editorPicture = await noisy(6000, 4000, 0.8);
  const transport = {
    kind: 'bench',
    invoke(cmd, args) {
      if (cmd === 'stories') return Promise.resolve(stories);
      if (cmd === 'story_data') return Promise.resolve(storyBytes(parseInt(args.id, 16)));
      if (cmd === 'view_story') return Promise.resolve(null);
      if (cmd === 'read_local_file') return Promise.resolve(editorPicture);
      return fixture.invoke(cmd, args);
    },
    invokeRaw: (cmd, body, headers) => fixture.invokeRaw(cmd, body, headers),
    subscribe: (listener) => fixture.subscribe(listener),
  };
  useTransport(transport);
  await window.lumbrioStores.mainStore.loadStories();
  return { storyMiB: bytes / 1048576, editorMiB: editorPicture.length / 1048576 };
}

// In the page: opens the author's stories held still, so only the steps move them.
async function openViewer() {
  const { storyViewer } = await import('/src/stories/viewer_store.js');
  window.lumbrioStores.mainStore.setStoryOpen('c1');
  const until = async (test) => {
    while (!test()) await new Promise(requestAnimationFrame);
  };
  await until(() => document.querySelector('.story-viewer img.story-picture')?.complete);
  storyViewer.setHeld(true);
}

// In the page: one step forward; ms until the next picture is decoded and a frame drawn with it.
async function step() {
  const { storyViewer } = await import('/src/stories/viewer_store.js');
  const before = document.querySelector('.story-viewer img.story-picture')?.getAttribute('src');
  const t0 = performance.now();
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
  for (;;) {
    const img = document.querySelector('.story-viewer img.story-picture');
    if (img && img.getAttribute('src') !== before) {
      await img.decode();
      break;
    }
    await new Promise(requestAnimationFrame);
  }
  await new Promise(requestAnimationFrame);
  return { ms: performance.now() - t0, held: storyViewer.media.bytes(), kept: storyViewer.media.size() };
}

// In the page: the editor on the 6000 × 4000 JPEG, dragged one move a frame; the frame intervals.
async function drag(frames) {
  const { mainStore } = window.lumbrioStores;
  const frame = () => new Promise(requestAnimationFrame);
  mainStore.setStoryOpen(null);
  mainStore.set({ avatarEdit: { path: '/bench/buyuk.jpg', group: null } });
  let canvas = null;
  while (!(canvas = document.querySelector('canvas.avatar-canvas'))) await frame();
  // Zoomed in, so the picture can move both ways.
  const zoom = document.querySelector('.avatar-controls input[type=range]');
  zoom.value = '300';
  zoom.dispatchEvent(new Event('input', { bubbles: true }));
  await frame();
  await frame();
  const rect = canvas.getBoundingClientRect();
  const at = (i) => ({
    clientX: rect.left + 160 + Math.round(120 * Math.sin(i / 15)),
    clientY: rect.top + 160 + Math.round(80 * Math.cos(i / 20)),
  });
  const pointer = (type, i) => new PointerEvent(type, { pointerId: 1, bubbles: true, button: 0, buttons: 1, ...at(i) });
  canvas.dispatchEvent(pointer('pointerdown', 0));
  // A frame's time: from its start (the animation frame's time) to the first
  // task after it, which runs once the frame's drawing is done.
  const channel = new MessageChannel();
  const measured = [];
  for (let i = 1; i <= frames; i++) {
    measured.push(
      await new Promise((resolve) => {
        requestAnimationFrame((start) => {
          canvas.dispatchEvent(pointer('pointermove', i));
          channel.port1.onmessage = () => resolve({ start, work: performance.now() - start });
          channel.port2.postMessage(null);
        });
      }),
    );
  }
  canvas.dispatchEvent(pointer('pointerup', frames));
  const intervals = measured.slice(1).map((f, i) => f.start - measured[i].start);
  const work = measured.map((f) => f.work);
  mainStore.set({ avatarEdit: null });
  return { intervals, work };
}

await withFixturePage('', async (page, url, browser) => {
  await page.waitForFunction(() => window.lumbrioStores?.mainStore.get().convs.size > 0, null, { timeout: 60_000 });
  const made = await page.evaluate(install, { count: STORIES, bytes: STORY_BYTES });
  const pid = browserPid(browser.profile);
  const cdp = await page.context().newCDPSession(page);
  const pause = (ms) => page.evaluate((t) => new Promise((resolve) => setTimeout(resolve, t)), ms);
  const pss = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    return pid ? pssOf(pid).kb * 1024 : NaN;
  };
  const pressed = async () => {
    await cdp.send('Memory.simulatePressureNotification', { level: 'critical' });
    await pause(1000);
    return pss();
  };
  await pause(500);
  const rest = await pss();
  const restPressed = await pressed();

  await page.evaluate(openViewer);
  let peak = await pss();
  const times = [];
  let last = null;
  for (let i = 1; i < STORIES; i++) {
    await pause(DWELL_MS);
    last = await page.evaluate(step);
    times.push(last.ms);
    peak = Math.max(peak, await pss());
  }
  const kept = await pressed();
  // Back to the first, then through all of them without a pause.
  await page.evaluate(() => window.lumbrioStores.mainStore.setStoryOpen(null));
  await page.evaluate(openViewer);
  const rapid = [];
  for (let i = 1; i < STORIES; i++) rapid.push((await page.evaluate(step)).ms);
  const { intervals, work } = await page.evaluate(drag, DRAG_FRAMES);

  console.log(`stories: ${STORIES} local photo stories of ${made.storyMiB.toFixed(1)} MiB; editor picture 6000 × 4000 JPEG of ${made.editorMiB.toFixed(1)} MiB`);
  const spread = (xs) => `median ${percentile(xs, 0.5).toFixed(1)} ms, p95 ${percentile(xs, 0.95).toFixed(1)} ms, most ${Math.max(...xs).toFixed(1)} ms`;
  console.log(`next     after ${DWELL_MS} ms on each: ${spread(times)}; back to back: ${spread(rapid)}  (goal < ${GOALS.nextMs} ms)`);
  console.log(
    `memory   PSS at rest ${mib(rest)} MiB, peak ${mib(peak)} MiB (+${mib(peak - rest)} MiB); under pressure at rest ${mib(restPressed)} MiB, ` +
      `after all ${STORIES} ${mib(kept)} MiB (+${mib(kept - restPressed)} MiB); cache: ${last.kept} items, ${mib(last.held)} MiB (bound 30 items, 200 MiB)`,
  );
  const long = intervals.filter((ms) => ms > 1.5 * (1000 / 60)).length;
  console.log(
    `drag     p95 frame ${percentile(work, 0.95).toFixed(2)} ms, median ${percentile(work, 0.5).toFixed(2)} ms (goal p95 < ${GOALS.frameMs} ms); ` +
      `intervals p95 ${percentile(intervals, 0.95).toFixed(2)} ms, ${long} of ${intervals.length} past one and a half frames`,
  );
});
