// A call between two windows against a bare two-page WebRTC loop, both over
// the same coturn on 127.0.0.1 with fake media, in one browser: the set-up
// (answer pressed -> both active; on the answering side, its connection made
// -> connected; median of 10 calls, each followed by a bare handshake) and
// the browser's CPU time and memory over a 20 s video call.
// After the first ten calls it names what stayed: each process's memory and,
// in each window, the live objects of the kinds a call makes.
//   node bench/web/call_bench.js [--rounds N] [--no-bare] [--cpu] [--trace] [--threads]
//   (LUMBRIO_HEADLESS and LUMBRIO_TEST_SERVER name the binaries)
// --no-bare measures the memory only, --cpu the 20 s call only (the app's
// and the bare loop's, nothing before them), --trace prints the set-up steps of the
// last call's answer in both windows, --threads the browser's CPU by thread
// over the 20 s call.
import { callButton, callPerson, control, openChat, startRelay, status } from '../../apps/desktop/web/tests/browser/call_rig.js';
import { startBrowser, startHost, startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { serveBare } from './bare_page.js';
import { browserUsage, threadLines, threadUsage } from './browser_usage.js';
import { traceCallSetUp, traceLines } from './call_trace.js';
import { objectsLine, playwrightObjects } from './page_objects.js';
import { limitPage } from './page_limits.js';
import { browserPid, processesOf } from './process_memory.js';

const argv = process.argv.slice(2);
const ROUNDS = Number(argv[argv.indexOf('--rounds') + 1]) || 10;
const WITH_BARE = !argv.includes('--no-bare');
const CALL_S = 20;
// After the ten calls: how long the pages rest before their memory is read again.
const SETTLE_S = 30;
const MEMORY_GOAL_MB = 30;
const GOALS = { setup: 1.3, cpu: 1.2 };
// Every wait of a round, in the pages and around them.
const WAIT_MS = 30_000;
const TRACE = process.argv.includes('--trace');
const THREADS = process.argv.includes('--threads');
const CPU_ONLY = process.argv.includes('--cpu');
const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function overCall(profile) {
  const threads = THREADS ? threadUsage(profile) : null;
  const start = browserUsage(profile);
  await sleep(CALL_S * 1000);
  const end = browserUsage(profile);
  return { cpu: end.cpuS - start.cpuS, rss: end.rssMb, threads: threads && threadLines(threads, threadUsage(profile), 16) };
}

// The bare loop's page: two of them talk through a broadcast channel, each
// showing the other's video full size and its own in a corner, as a call does.
const BARE = `<!doctype html><body style="margin:0;background:#000">
<video id="remote" autoplay muted playsinline style="position:fixed;inset:0;width:100%;height:100%"></video>
<video id="local" autoplay muted playsinline style="position:fixed;right:12px;bottom:12px;width:240px"></video>
<script>
window.bare = async (role, ice) => {
  const channel = new BroadcastChannel('bare');
  const pc = new RTCPeerConnection({ iceServers: ice, iceTransportPolicy: 'relay', bundlePolicy: 'max-bundle', rtcpMuxPolicy: 'require' });
  window.pc = pc;
  const times = {};
  // Candidates that come before the remote description wait for it (added
  // earlier they would be refused, and the handshake then hangs on the order
  // in which the two pages happen to run).
  const early = [];
  const addIce = (c) => (pc.remoteDescription ? pc.addIceCandidate(c).catch(() => {}) : early.push(c));
  const remote = async (d) => {
    await pc.setRemoteDescription(d);
    for (const c of early.splice(0)) pc.addIceCandidate(c).catch(() => {});
  };
  pc.onicecandidate = (e) => e.candidate && channel.postMessage({ ice: e.candidate.toJSON(), from: role });
  const connected = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('bare ' + role + ': no connection within ${WAIT_MS} ms (' + pc.connectionState + ', ICE ' + pc.iceConnectionState + ')')), ${WAIT_MS});
    pc.onconnectionstatechange = () => {
      if (pc.connectionState === 'connected') resolve(Date.now());
      if (pc.connectionState === 'failed') reject(new Error('bare ' + role + ': connection failed'));
      if (pc.connectionState === 'connected' || pc.connectionState === 'failed') clearTimeout(timer);
    };
  });
  const incoming = new MediaStream();
  document.getElementById('remote').srcObject = incoming;
  pc.ontrack = (e) => {
    incoming.addTrack(e.track);
    if (e.track.kind === 'audio') new Audio().srcObject = new MediaStream([e.track]);
  };
  const media = async () => {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true, video: { width: 1280, height: 720, frameRate: 30 } });
    document.getElementById('local').srcObject = new MediaStream(stream.getVideoTracks());
    return stream;
  };
  channel.onmessage = async ({ data }) => {
    if (data.from === role) return;
    if (data.ice) addIce(data.ice);
    if (data.offer && role === 'b') {
      times.pressed = Date.now();
      // As the program does: the media first, then the offer applied to the
      // connection, which is where the answering side's span starts.
      const stream = await media();
      times.made = Date.now();
      await remote(data.offer);
      stream.getTracks().forEach((t) => pc.addTrack(t));
      await pc.setLocalDescription(await pc.createAnswer());
      channel.postMessage({ answer: pc.localDescription.toJSON(), from: role });
    }
    if (data.answer && role === 'a') await remote(data.answer);
  };
  if (role === 'a') {
    (await media()).getTracks().forEach((t) => pc.addTrack(t));
    await pc.setLocalDescription(await pc.createOffer());
    channel.postMessage({ offer: pc.localDescription.toJSON(), from: role });
  }
  times.connected = await connected;
  return times;
};
</script>`;

// One handshake of the two bare pages: their times, or an error naming the stage that hung.
async function bareRound(pa, pb, ice, what) {
  const tb = within(pb.evaluate((arg) => window.bare('b', arg), ice), `${what}: the answering page`, WAIT_MS + 5000);
  tb.catch(() => {});
  const ta = await within(pa.evaluate((arg) => window.bare('a', arg), ice), `${what}: the offering page`, WAIT_MS + 5000);
  return [ta, await tb];
}

/** The bare loop's two pages: `round(what)` times one handshake, `call()` makes one and keeps it, `close()`. */
async function openBare(browser, relay) {
  const { url, ice, close } = await serveBare(BARE, relay);
  const [pa, pb] = [await browser.newPage(), await browser.newPage()];
  for (const [i, p] of [pa, pb].entries()) limitPage(p, `bare page ${i + 1}`, WAIT_MS + 5000);
  await Promise.all([pa.goto(url), pb.goto(url)]);
  return {
    async round(what) {
      await Promise.all([pa.reload(), pb.reload()]);
      const [ta, b] = await bareRound(pa, pb, ice, what);
      return { answer: Math.max(ta.connected, b.connected) - b.pressed, offer: b.connected - b.made };
    },
    async call() {
      await Promise.all([pa.reload(), pb.reload()]);
      await bareRound(pa, pb, ice, 'bare call');
    },
    async close() {
      await Promise.all([pa.close(), pb.close()]);
      close();
    },
  };
}

/** The bare loop's CPU and memory over a call, with the windows gone. */
async function bareUsage(browser, relay) {
  const bare = await openBare(browser, relay);
  await bare.call();
  const usage = await overCall(browser.profile);
  await bare.close();
  return usage;
}

// In a window: notes its first click (the answer, on the answering side),
// taken in the page as the bare loop takes its start, and when its next call
// becomes active.
function watchCall() {
  window.callTimes = {};
  window.addEventListener('click', () => (window.callTimes.pressed ??= Date.now()), { capture: true, once: true });
  window.lumbrioTest.callStore.subscribe((state) => {
    if (state.call?.phase === 'active' && !window.callTimes.active) window.callTimes.active = Date.now();
  });
}

// The browser's memory: its processes' PSS and the part of it that is their
// own data (what a kernel short of memory cannot drop and read back).
function browserMemory(profile) {
  const processes = processesOf(browserPid(profile));
  const sum = (key) => processes.reduce((total, p) => total + p[key], 0) / 1024;
  return { processes, pssMb: sum('kb'), dataMb: sum('dataKb') };
}

// What each process and each window held before the calls and after them.
function heldLines(before, after) {
  const was = new Map(before.memory.processes.map((p) => [p.pid, p]));
  const mb = (kb) => (kb / 1024).toFixed(0);
  const figures = (p) => `${mb(p.kb)} (data ${mb(p.dataKb)})`;
  for (const p of after.memory.processes) {
    const then = was.get(p.pid);
    process.stderr.write(`  ${p.kind.padEnd(28)} pid ${p.pid}: ${then ? figures(then) : 'new'} -> ${figures(p)} MB PSS\n`);
  }
  for (const p of before.memory.processes) {
    if (!after.memory.processes.some((q) => q.pid === p.pid)) process.stderr.write(`  ${p.kind.padEnd(28)} pid ${p.pid}: ${figures(p)} MB, gone\n`);
  }
  for (const [i, name] of ['Deniz', 'Robin'].entries()) {
    process.stderr.write(`  ${name} before: ${objectsLine(before.pages[i])}\n  ${name} after:  ${objectsLine(after.pages[i])}\n`);
  }
}

async function appCalls(browser, relay, server) {
  const hosts = await Promise.all([startHost(), startHost()]);
  const a = await callPerson(browser, server, hosts[0], 'Deniz');
  const b = await callPerson(browser, server, hosts[1], 'Robin');
  limitPage(a.page, 'Deniz', WAIT_MS);
  limitPage(b.page, 'Robin', WAIT_MS);
  if (TRACE) for (const who of [a, b]) await traced(who.page);
  await openChat(a, b);
  await openChat(b, a);
  let trace = [];
  const inCall = async () => {
    await call(false);
    const usage = await overCall(browser.profile);
    await control(a, 'Kapat').click({ timeout: WAIT_MS });
    await Promise.all([a.page.close(), b.page.close()]);
    await Promise.all(hosts.map((h) => h.stop()));
    return usage;
  };
  // One call: answer pressed -> both active, and on the answering side its connection's made -> connected.
  const call = async (hangUp) => {
    await Promise.all([a, b].map((who) => who.page.evaluate(watchCall)));
    await callButton(a, 'Görüntülü arama').click({ timeout: WAIT_MS });
    await status(b).filter({ hasText: 'Gelen görüntülü arama' }).waitFor({ timeout: WAIT_MS });
    await control(b, 'Görüntülü yanıtla').click({ timeout: WAIT_MS });
    for (const who of [a, b]) await who.page.waitForFunction(() => window.callTimes.active, null, { timeout: WAIT_MS });
    const [ta, tb] = await Promise.all([a, b].map((who) => who.page.evaluate(() => window.callTimes.active)));
    const pressed = await b.page.evaluate(() => window.callTimes.pressed);
    const pc = await b.page.evaluate(() => {
      const [last] = window.callTest.connections.slice(-1);
      return { made: last.made, connected: last.connectedAt };
    });
    if (TRACE) trace = await traceLines([{ name: a.name, page: a.page }, { name: b.name, page: b.page }], pressed);
    const times = { answer: Math.max(ta, tb) - pressed, offer: pc.connected - pc.made };
    if (!hangUp) return times;
    await control(a, 'Kapat').click({ timeout: WAIT_MS });
    for (const who of [a, b]) await who.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: WAIT_MS });
    return times;
  };
  // Each window's garbage collected first (`playwrightObjects`), then the processes read.
  const held = async () => {
    const pages = await Promise.all([a, b].map((who) => playwrightObjects(who.page)));
    await sleep(2000);
    return { pages, memory: browserMemory(browser.profile) };
  };
  if (CPU_ONLY) return inCall();
  const first = await held();
  let once = null;
  const alone = [];
  for (let i = 0; i < ROUNDS; i++) {
    alone.push((await call(true)).answer);
    // The recorder of the connections would keep every one (and all it reaches) alive.
    await Promise.all([a, b].map((who) => who.page.evaluate(() => (window.callTest.connections.length = 0))));
    // What the first call leaves (once settled) tells what stays once from what each call adds.
    if (i === 0 && ROUNDS > 1) {
      await sleep(SETTLE_S * 1000);
      once = (await held()).memory;
    }
  }
  await sleep(SETTLE_S * 1000);
  const unforced = browserMemory(browser.profile);
  const last = await held();
  heldLines(first, last);
  const memory = { before: first.memory, once, unforced, after: last.memory };
  if (!WITH_BARE) {
    await Promise.all([a.page.close(), b.page.close()]);
    await Promise.all(hosts.map((h) => h.stop()));
    return { alone, memory };
  }
  // The set-up again, each call followed by a bare handshake, so that both
  // meet the same load: on a shared machine it changes within minutes.
  const bare = await openBare(browser, relay);
  const turns = [];
  for (let i = 0; i < ROUNDS; i++) {
    turns.push({ app: await call(true), bare: await bare.round(`bare round ${i + 1}`) });
    await Promise.all([a, b].map((who) => who.page.evaluate(() => (window.callTest.connections.length = 0))));
  }
  await bare.close();
  return { turns, alone, ...(await inCall()), memory, trace };
}

/** `page` traces its calls' set-up from its next load on. */
async function traced(page) {
  await page.addInitScript(traceCallSetUp);
  await page.reload();
  await page.locator('.shell').waitFor({ timeout: WAIT_MS });
}

// The set-up, the memory and the CPU of `app` (from `appCalls`), the bare loop's beside them.
async function fullReport(app) {
  const { before, once, unforced, after } = app.memory;
  const grew = (x, key) => `${(x[key] - before[key]).toFixed(0)} MB`;
  const perCall = once ? `; data ${SETTLE_S} s after the first call ${grew(once, 'dataMb')}, then ${((after.dataMb - once.dataMb) / (ROUNDS - 1)).toFixed(1)} MB a call` : '';
  const memoryLine =
    `browser memory ${SETTLE_S} s after ${ROUNDS} calls ended (PSS; its own data): ${before.pssMb.toFixed(0)} -> ${after.pssMb.toFixed(0)} MB, ` +
    `${grew(after, 'pssMb')} more; data ${before.dataMb.toFixed(0)} -> ${after.dataMb.toFixed(0)} MB, ${grew(after, 'dataMb')} more ` +
    `(goal ≤ +${MEMORY_GOAL_MB} MB); before the windows' garbage was collected: ${grew(unforced, 'pssMb')}, data ${grew(unforced, 'dataMb')}${perCall}`;
  // Kept even when the bare loop then fails.
  process.stderr.write(`windows: answer -> both active, alone ${median(app.alone)} ms (rounds ${app.alone.join(' ')})\n${memoryLine}\n`);
  if (WITH_BARE) {
    const pick = (who, key) => app.turns.map((t) => t[who][key]);
    process.stderr.write(
      `in turns: windows (rounds ${pick('app', 'answer').join(' ')}), CPU ${app.cpu.toFixed(1)} s\n` +
        `bare loop in turns: (rounds ${pick('bare', 'answer').join(' ')})\n`,
    );
    if (TRACE) process.stderr.write(['the last answer, from the press (ms):', ...app.trace, ''].join('\n'));
    const bare = await bareUsage(browser, relay);
    console.log(`a video call between two windows over coturn on 127.0.0.1 (app, bare loop, ratio, goal); median of ${ROUNDS} in turns, then ${CALL_S} s`);
    const row = (name, x, y, goal) =>
      console.log(`${name.padEnd(26)} ${x.toFixed(1).padStart(8)} ${y.toFixed(1).padStart(8)}  ${(x / Math.max(y, 0.01)).toFixed(2)}x${goal ? `  (≤ ${goal}x)` : ''}`);
    row('answer -> both active (ms)', median(pick('app', 'answer')), median(pick('bare', 'answer')), GOALS.setup);
    row('offer -> connected (ms)', median(pick('app', 'offer')), median(pick('bare', 'offer')), GOALS.setup);
    cpuRows(app, bare);
  }
  console.log(memoryLine);
}

const cpuRows = (app, bare) => {
  const row = (name, x, y, goal) =>
    console.log(`${name.padEnd(26)} ${x.toFixed(1).padStart(8)} ${y.toFixed(1).padStart(8)}  ${(x / Math.max(y, 0.01)).toFixed(2)}x${goal ? `  (≤ ${goal}x)` : ''}`);
  row(`browser CPU over ${CALL_S} s (s)`, app.cpu, bare.cpu, GOALS.cpu);
  row('browser memory (MB)', app.rss, bare.rss);
  if (THREADS) {
    console.log(`CPU by thread over ${CALL_S} s: windows | bare loop`);
    for (let i = 0; i < Math.max(app.threads.length, bare.threads.length); i++) console.log(`${(app.threads[i] ?? '').padEnd(40)} | ${bare.threads[i] ?? ''}`);
  }
};
const relay = await startRelay();
const server = await startTestServer({ args: relay.serverArgs });
const browser = await startBrowser({ media: true });
try {
  const app = await appCalls(browser, relay, server);
  if (CPU_ONLY) {
    console.log(`a video call between two windows over coturn on 127.0.0.1 against the bare loop (app, bare loop, ratio, goal); ${CALL_S} s`);
    cpuRows(app, await bareUsage(browser, relay));
  } else {
    await fullReport(app);
  }
} finally {
  await browser.close();
  await server.stop();
  await relay.stop();
}
