// A chat of 10,000 messages scrolled from its newest to its first message
// with the wheel held down, in Debian's Chromium against the real test host
// (its pages come from the back end as the reader goes), beside a bare
// windowed list of the same 10,000 rows fed from memory and scrolled the same
// way over the same box, in the same run. Prints both times, their ratio,
// the page trips (the back end's answer and the rows drawn after it) and
// every frame in which the rows moved otherwise than the wheel moved them,
// and how many wheel events each took against what its height asks for.
//   build/bench/web/bench_web_pane_scroll [wheel px per event, default 1200]
import { openApp, startBrowser, startHost, startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';

const MESSAGES = 10000;
const WHEEL_PX = Number(process.argv[2] ?? 1200);
const FILL_MS = 300_000;
const SCROLL_MS = 120_000;


const server = await startTestServer();
const [host, browser] = await Promise.all([startHost(), startBrowser()]);
try {
  const page = await openApp(browser, host.url);
  await page.setViewportSize({ width: 1100, height: 720 });
  await page.evaluate(() => localStorage.setItem('dil', 'tr'));
  await page.evaluate((address) => window.lumbrioTest.api.register('Deniz', address), server.address);
  const me = await page.evaluate(() => window.lumbrioTest.api.appState());
  const filled = Date.now();
  await within(
    page.evaluate(
      async ([own, count]) => {
        const { api } = window.lumbrioTest;
        for (let from = 0; from < count; from += 250) {
          await Promise.all(Array.from({ length: Math.min(250, count - from) }, (_, i) => api.sendMessage(own, `Not ${from + i + 1}`, null, null, null, null)));
        }
      },
      [me.userId, MESSAGES],
    ),
    'writing the messages',
    FILL_MS,
  );
  console.log(`# ${MESSAGES} messages written in ${((Date.now() - filled) / 1000).toFixed(1)} s`);
  await page.reload();
  await page.locator('.shell').waitFor();
  await page.locator(`.chat-row[data-conv="${me.userId}"]`).click();
  await page.locator('.message-list .bubble-row').filter({ hasText: `Not ${MESSAGES}` }).waitFor();
  await page.evaluate(installProbes);
  const box = await page.locator('.message-list').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);

  // The wheel held down: one event after another, each as soon as the page took the last.
  const scroll = async (what) => {
    await page.evaluate((w) => window.benchScroll.start(w), what);
    const t0 = Date.now();
    let wheels = 0;
    // The page notes its own end; asked every few events only, so the asking does not pace the wheel.
    for (; wheels % 8 !== 0 || !(await page.evaluate(() => window.benchScroll.done())); wheels++) {
      if (Date.now() - t0 > SCROLL_MS) throw new Error(`${what}: the first message not reached within ${SCROLL_MS} ms`);
      await page.mouse.wheel(0, -WHEEL_PX);
    }
    return { ...(await page.evaluate(() => window.benchScroll.result())), wheels };
  };
  const pane = await scroll('pane');
  const loaded = await page.evaluate(() => window.lumbrioTest.mainStore.get().msgs.get(window.lumbrioTest.mainStore.get().active).length);
  await page.evaluate((count) => window.benchScroll.mountBare(count), MESSAGES);
  const bare = await scroll('bare');

  const ratio = pane.ms / Math.max(bare.ms, 1);
  console.log(`chat of ${loaded} messages scrolled from newest to first, wheel ${WHEEL_PX} px per event (Chromium, headless test host)`);
  console.log(`scroll  pane ${(pane.ms / 1000).toFixed(2)} s  bare ${(bare.ms / 1000).toFixed(2)} s  ${ratio.toFixed(2)}x  (≤ 1.5x, ≤ 5 s)`);
  console.log(`height  pane ${pane.height} px  bare ${bare.height} px; frames pane ${pane.frames} (p95 ${pane.p95.toFixed(1)} ms)  bare ${bare.frames} (p95 ${bare.p95.toFixed(1)} ms)`);
  // The least any list can take here: the wheel events its height asks for, one frame each.
  console.log(`floor   ${Math.ceil(pane.height / WHEEL_PX)} wheel events of one frame (${bare.frameMedian.toFixed(1)} ms) each: ${((Math.ceil(pane.height / WHEEL_PX) * bare.frameMedian) / 1000).toFixed(2)} s`);
  // More wheel events than the height asks for: steps that ended at the top before the page was in front lost the rest of their way.
  console.log(`wheel   pane ${pane.wheels} events (${Math.ceil(pane.height / WHEEL_PX)} for its height)  bare ${bare.wheels} (${Math.ceil(bare.height / WHEEL_PX)})`);
  console.log(`stalls  pane ${pane.stalls} frames at the top waiting for a page (${pane.stallMs} ms)  bare ${bare.stalls}`);
  console.log(`jumps   pane ${pane.jumps} (largest ${pane.largest} px)  bare ${bare.jumps} (largest ${bare.largest} px)`);
  const t = pane.trips;
  console.log(`pages   ${t.count} fetched, ${t.inFlightMost} in flight at most; answer median ${t.answer.median} ms p95 ${t.answer.p95} ms; merge → drawn median ${t.draw.median} ms p95 ${t.draw.p95} ms; trip (answer + drawn) median ${t.trip.median} ms p95 ${t.trip.p95} ms  (≤ 25 ms)`);
} finally {
  await browser.close();
  await host.stop();
  await server.stop();
}

// Runs in the page: the probes of both scrolls, and the bare list.
function installProbes() {
  const { mainStore, api } = window.lumbrioTest;
  const conv = mainStore.get().active;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const stat = (xs) => {
    const sorted = [...xs].sort((a, b) => a - b);
    const at = (q) => (sorted.length ? Math.round(sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))] * 10) / 10 : 0);
    return { median: at(0.5), p95: at(0.95) };
  };

  // Every page asked of the back end: when asked, answered and drawn.
  const trips = [];
  let inFlight = 0;
  let inFlightMost = 0;
  const fetchPage = api.messages;
  api.messages = (...args) => {
    const trip = { asked: performance.now(), answered: null, drawn: null };
    trips.push(trip);
    inFlightMost = Math.max(inFlightMost, ++inFlight);
    return fetchPage(...args).finally(() => {
      inFlight--;
      trip.answered = performance.now();
    });
  };
  // A merge of older messages: drawn once the frame after it has laid them out.
  let merged = mainStore.get().msgs.get(conv)?.length ?? 0;
  const draws = [];
  mainStore.subscribe?.((s) => {
    const now = s.msgs.get(conv)?.length ?? 0;
    if (now <= merged) return;
    merged = now;
    const t0 = performance.now();
    requestAnimationFrame(() => {
      void document.body.offsetHeight;
      draws.push(performance.now() - t0);
    });
  });

  let run = null;
  window.benchScroll = {
    start(what) {
      const list = what === 'bare' ? document.querySelector('.bench-bare') : document.querySelector('.message-list');
      list.scrollTop = list.scrollHeight;
      run = { what, list, t0: performance.now(), end: null, gaps: [], jumps: 0, largest: 0, stalls: 0, stallMs: 0, height: list.scrollHeight, trips0: trips.length, draws0: draws.length };
      let wheel = 0;
      list.addEventListener('wheel', (e) => (wheel += -e.deltaY), { capture: true, passive: true });
      const rowAt = () => {
        const top = list.getBoundingClientRect().top;
        for (const row of list.querySelectorAll('[data-id]')) {
          const at = row.getBoundingClientRect();
          if (at.bottom > top) return { id: row.dataset.id, top: at.top };
        }
        return null;
      };
      // Each frame: the row at the top moved by what the wheel gave (less once the top holds it), never against it or past it.
      (async () => {
        let anchor = rowAt();
        let slack = 0;
        let last = await frame();
        while (!run.end) {
          const now = await frame();
          run.gaps.push(now - last);
          last = now;
          run.height = Math.max(run.height, list.scrollHeight);
          const given = wheel;
          wheel = 0;
          const row = anchor && list.querySelector(`[data-id="${CSS.escape(anchor.id)}"]`);
          if (row) {
            const moved = row.getBoundingClientRect().top - anchor.top;
            const allowed = slack + given;
            if (moved < -2 || moved > allowed + 2) {
              run.jumps++;
              run.largest = Math.max(run.largest, Math.round(Math.abs(moved < 0 ? moved : moved - allowed)));
            }
            slack = list.scrollTop <= 0 ? 0 : Math.max(0, allowed - moved);
          }
          if (list.scrollTop <= 0 && given > 0 && !window.benchScroll.done()) {
            run.stalls++;
            run.stallMs += now - (run.lastStall ?? now);
          }
          run.lastStall = list.scrollTop <= 0 ? now : null;
          anchor = rowAt();
          if (window.benchScroll.done()) run.end = performance.now();
        }
      })();
    },
    done() {
      if (!run) return false;
      if (run.end) return true;
      const first = run.what === 'bare' ? 'bare0' : mainStore.get().msgs.get(conv)[0].id;
      if (run.what === 'pane' && mainStore.get().hasMore.get(conv) !== false) return false;
      const row = run.list.querySelector(`[data-id="${CSS.escape(first)}"]`);
      return !!row && run.list.scrollTop <= 0 && row.getBoundingClientRect().top >= run.list.getBoundingClientRect().top - 1;
    },
    async result() {
      while (!run.end) await frame();
      const mine = trips.slice(run.trips0).filter((t) => t.answered !== null);
      const drawn = draws.slice(run.draws0);
      const answers = mine.map((t) => t.answered - t.asked);
      const sum = answers.map((a, i) => a + (drawn[i] ?? 0));
      return {
        ms: Math.round(run.end - run.t0),
        frames: run.gaps.length,
        p95: stat(run.gaps).p95,
        frameMedian: stat(run.gaps).median,
        jumps: run.jumps,
        largest: run.largest,
        stalls: run.stalls,
        stallMs: Math.round(run.stallMs),
        height: run.height,
        trips: { count: mine.length, inFlightMost, answer: stat(answers), draw: stat(drawn), trip: stat(sum) },
      };
    },
    // A bare windowed list over the pane's box: the rows' bodies from memory, each of the mean height of the drawn rows (a run's first is taller), only those in view (and a margin) in the document.
    mountBare(count) {
      const pane = document.querySelector('.message-list');
      const drawn = [...pane.querySelectorAll('.bubble-row')].map((row) => row.getBoundingClientRect().height);
      const rowHeight = drawn.reduce((a, b) => a + b, 0) / drawn.length;
      const at = pane.getBoundingClientRect();
      const el = document.createElement('div');
      el.className = 'bench-bare';
      el.style.cssText = `position:fixed;left:${at.left}px;top:${at.top}px;width:${at.width}px;height:${at.height}px;overflow-y:auto;background:var(--chat-bg);z-index:9999`;
      const inner = document.createElement('div');
      inner.style.cssText = `position:relative;height:${count * rowHeight}px`;
      el.append(inner);
      document.body.append(el);
      const bodies = Array.from({ length: count }, (_, i) => `Not ${i + 1}`);
      const margin = at.height / 5;
      const draw = () => {
        const from = Math.max(0, Math.floor((el.scrollTop - margin) / rowHeight));
        const to = Math.min(count, Math.ceil((el.scrollTop + el.clientHeight + margin) / rowHeight));
        inner.replaceChildren(
          ...bodies.slice(from, to).map((body, k) => {
            const row = document.createElement('div');
            row.className = 'row bubble-row';
            row.dataset.id = 'bare' + (from + k);
            row.style.cssText = `position:absolute;left:0;right:0;top:${(from + k) * rowHeight}px;height:${rowHeight}px`;
            const bubble = document.createElement('div');
            bubble.className = 'bubble';
            bubble.textContent = body;
            row.append(bubble);
            return row;
          }),
        );
      };
      el.addEventListener('scroll', draw, { passive: true });
      draw();
    },
  };
}
