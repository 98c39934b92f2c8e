// The call window's cost, in Debian's Chromium with fake media: a video call
// shown in the main window against the same call moved into the call window
// (where the local link re-encodes the video for the window's page), in one
// run: the browser's CPU time over 20 s of the call, and the time from a
// call-store change to its arrival in the window's page against its drawing
// in the main window (median of 20). The local link may use every address
// the machine has, so the benchmark runs inside a network namespace of its
// own (loopback and a veth pair) and starts itself again in there.
//   node bench/web/call_window_bench.js [--threads]   (LUMBRIO_HEADLESS and LUMBRIO_TEST_SERVER name the binaries)
// --threads prints the browser's CPU by thread over each 20 s.
import { fileURLToPath } from 'node:url';
import { callButton, callPerson, control, namespacesWork, openCallWindow, openChat, runInNamespace, status } from '../../apps/desktop/web/tests/browser/call_rig.js';
import { startBrowser, startHost, startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { browserUsage, threadLines, threadUsage } from './browser_usage.js';
import { limitPage } from './page_limits.js';

const INSIDE = 'LUMBRIO_BENCH_NAMESPACE';
const CALL_S = 20;
const CHANGES = 20;
const WAIT_MS = 30_000;
const GOAL_CPU = 1.2;
// The run inside the namespace gets the options through the environment.
const ARGS = 'LUMBRIO_BENCH_ARGS';
const THREADS = (process.env[ARGS] ?? process.argv.slice(2).join(' ')).split(' ').includes('--threads');
const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function cpuOver(profile) {
  const threads = THREADS ? threadUsage(profile) : null;
  const start = browserUsage(profile);
  await sleep(CALL_S * 1000);
  const cpu = browserUsage(profile).cpuS - start.cpuS;
  return { cpu, threads: threads && threadLines(threads, threadUsage(profile), 24) };
}

// Flips `muted` in the call store `CHANGES` times; `seen()` (in `where`)
// resolves to when each change was there. Answers the median in ms.
async function storeToShown(main, where, seen) {
  const times = [];
  for (let i = 0; i < CHANGES; i++) {
    const waiting = within(where.evaluate(seen), `the change ${i + 1} shown`, WAIT_MS);
    waiting.catch(() => {});
    await sleep(20);
    const changed = await main.evaluate(() => {
      const { callStore } = window.lumbrioTest;
      const call = callStore.get().call;
      const at = Date.now();
      callStore.set({ call: { ...call, muted: !call.muted } });
      return at;
    });
    times.push((await waiting) - changed);
  }
  return median(times);
}

// The main window's call screen redraws its microphone button.
function mainDrawn() {
  const title = () => document.querySelector('.call-screen .call-control[title="Mikrofonu aç"], .call-screen .call-control[title="Sessize al"]')?.title;
  const before = title();
  return new Promise((resolve) => {
    const watch = new MutationObserver(() => title() !== before && (watch.disconnect(), resolve(Date.now())));
    watch.observe(document.body, { subtree: true, attributes: true, childList: true });
  });
}

// The call window's page holds the snapshot with the change.
function windowHas() {
  const { cameraStore } = window.lumbrioTest;
  const before = cameraStore.get().snap?.muted;
  return new Promise((resolve) => {
    const stop = cameraStore.subscribe((state) => state.snap?.muted !== before && (stop(), resolve(Date.now())));
  });
}

async function videoCall(caller, callee) {
  await callButton(caller, 'Görüntülü arama').click({ timeout: WAIT_MS });
  await status(callee).filter({ hasText: 'Gelen görüntülü arama' }).waitFor({ timeout: WAIT_MS });
  await control(callee, 'Görüntülü yanıtla').click({ timeout: WAIT_MS });
  await status(callee).filter({ hasText: /^\d+:\d\d$/ }).waitFor({ timeout: WAIT_MS });
}

async function run() {
  const server = await startTestServer();
  const hosts = await Promise.all([startHost(), startHost({ args: ['--call-window'] }), startHost()]);
  const browser = await startBrowser({ media: true });
  try {
    const plain = await callPerson(browser, server, hosts[0], 'Deniz');
    const windowed = await callPerson(browser, server, hosts[1], 'Ece');
    const b = await callPerson(browser, server, hosts[2], 'Robin');
    for (const who of [plain, windowed, b]) limitPage(who.page, 'a window', WAIT_MS);
    for (const who of [plain, windowed, b]) await who.page.evaluate(() => window.lumbrioTest.settingsStore.update({ hideIp: false }));
    for (const who of [plain, windowed]) {
      await openChat(who, b);
      await openChat(b, who);
    }

    await videoCall(plain, b);
    await sleep(3000);
    const mainCpu = await cpuOver(browser.profile);
    const mainMs = await storeToShown(plain.page, plain.page, mainDrawn);
    await control(plain, 'Kapat').click();
    await status(b).filter({ hasText: /^Arama sona erdi/ }).waitFor({ timeout: WAIT_MS });
    await b.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: WAIT_MS });

    const from = windowed.host.windows.length;
    await openChat(b, windowed);
    const calling = videoCall(windowed, b);
    await within(windowed.host.windowAsked('call_window_open video=true ringing=false', from), 'the call window asked for', WAIT_MS);
    const win = await within(openCallWindow(browser, windowed), 'the call window opened', WAIT_MS);
    await within(calling, 'the call in the call window', 2 * WAIT_MS);
    await win.locator('video.cam-big').waitFor({ timeout: WAIT_MS });
    await sleep(3000);
    const windowCpu = await cpuOver(browser.profile);
    const windowMs = await storeToShown(windowed.page, win, windowHas);
    await win.locator('button[title="Görüşmeyi bitir"]').click();
    await status(b).filter({ hasText: /^Arama sona erdi/ }).waitFor({ timeout: WAIT_MS });

    console.log(`a video call in the main window against the same call in the call window; ${CALL_S} s of the call, median of ${CHANGES} changes`);
    const row = (name, x, y, goal) =>
      console.log(`${name.padEnd(34)} ${x.toFixed(1).padStart(8)} ${y.toFixed(1).padStart(8)}  ${(x / Math.max(y, 0.01)).toFixed(2)}x${goal ? `  (≤ ${goal}x)` : ''}`);
    console.log(`${''.padEnd(34)} ${'window'.padStart(8)} ${'main'.padStart(8)}`);
    row(`browser CPU over ${CALL_S} s (s)`, windowCpu.cpu, mainCpu.cpu, GOAL_CPU);
    row('call-store change -> shown (ms)', windowMs, mainMs);
    if (THREADS) {
      console.log(`CPU by thread over ${CALL_S} s: window | main`);
      for (let i = 0; i < Math.max(windowCpu.threads.length, mainCpu.threads.length); i++) {
        console.log(`${(windowCpu.threads[i] ?? '').padEnd(40)} | ${mainCpu.threads[i] ?? ''}`);
      }
    }
  } finally {
    await browser.close();
    await Promise.all(hosts.map((h) => h.stop()));
    await server.stop();
  }
}

if (process.env[INSIDE]) {
  await run();
} else if (!namespacesWork()) {
  console.error('no network namespace can be made here (unshare -rn with a veth pair failed): not measured');
  process.exit(1);
} else {
  process.exit(await runInNamespace(fileURLToPath(import.meta.url), { [INSIDE]: '1', [ARGS]: process.argv.slice(2).join(' ') }, []));
}
