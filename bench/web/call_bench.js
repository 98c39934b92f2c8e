// A call between two windows against a bare two-page WebRTC loop, both over
// the same coturn on 127.0.0.1 with fake media, in one browser: the set-up
// (answer pressed -> both active; on the answering side, from the offer
// applied once its media are open -> connected; median of 10) and the browser's CPU time and
// memory over a 20 s video call.
// After the ten calls it names what stayed: each process's memory and, in
// each window, the live objects of the kinds a call makes.
//   node bench/web/call_bench.js [--rounds N] [--no-bare]   (LUMBRIO_HEADLESS and LUMBRIO_TEST_SERVER name the binaries)
import { callButton, callPerson, control, openChat, startRelay, status } from '../../apps/desktop/web/tests/browser/call_rig.js';
import { startBrowser, startHost, startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { serveBare } from './bare_page.js';
import { browserUsage } from './browser_usage.js';
import { objectsLine, playwrightObjects } from './page_objects.js';
import { limitPage } from './page_limits.js';
import { browserPid, processesOf } from './process_memory.js';

const argv = process.argv.slice(2);
const ROUNDS = Number(argv[argv.indexOf('--rounds') + 1]) || 10;
const BARE = !argv.includes('--no-bare');
const CALL_S = 20;
// After the ten calls: how long the pages rest before their memory is read again.
const SETTLE_S = 30;
const MEMORY_GOAL_MB = 30;
const GOALS = { setup: 1.3, cpu: 1.2 };
// Every wait of a round, in the pages and around them.
const WAIT_MS = 30_000;
const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function overCall(profile) {
  const start = browserUsage(profile);
  await sleep(CALL_S * 1000);
  const end = browserUsage(profile);
  return { cpu: end.cpuS - start.cpuS, rss: end.rssMb };
}

// The bare loop's page: two of them talk through a broadcast channel, each
// showing the other's video full size and its own in a corner, as a call does.
const BARE_PAGE = `<!doctype html><body style="margin:0;background:#000">
<video id="remote" autoplay muted playsinline style="position:fixed;inset:0;width:100%;height:100%"></video>
<video id="local" autoplay muted playsinline style="position:fixed;right:12px;bottom:12px;width:240px"></video>
<script>
window.bare = async (role, ice) => {
  const channel = new BroadcastChannel('bare');
  const pc = new RTCPeerConnection({ iceServers: ice, iceTransportPolicy: 'relay', bundlePolicy: 'max-bundle', rtcpMuxPolicy: 'require' });
  window.pc = pc;
  const times = {};
  pc.onicecandidate = (e) => e.candidate && channel.postMessage({ ice: e.candidate.toJSON(), from: role });
  const connected = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('bare ' + role + ': no connection within ${WAIT_MS} ms (' + pc.connectionState + ', ICE ' + pc.iceConnectionState + ')')), ${WAIT_MS});
    pc.onconnectionstatechange = () => {
      if (pc.connectionState === 'connected') resolve(Date.now());
      if (pc.connectionState === 'failed') reject(new Error('bare ' + role + ': connection failed'));
      if (pc.connectionState === 'connected' || pc.connectionState === 'failed') clearTimeout(timer);
    };
  });
  const remote = new MediaStream();
  document.getElementById('remote').srcObject = remote;
  pc.ontrack = (e) => {
    remote.addTrack(e.track);
    if (e.track.kind === 'audio') new Audio().srcObject = new MediaStream([e.track]);
  };
  const media = async () => {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true, video: { width: 1280, height: 720, frameRate: 30 } });
    document.getElementById('local').srcObject = new MediaStream(stream.getVideoTracks());
    return stream;
  };
  channel.onmessage = async ({ data }) => {
    if (data.from === role) return;
    if (data.ice) pc.addIceCandidate(data.ice).catch(() => {});
    if (data.offer && role === 'b') {
      times.pressed = Date.now();
      // As the program does: the media first, then the offer applied to the
      // connection, which is where the answering side's span starts.
      const stream = await media();
      times.made = Date.now();
      await pc.setRemoteDescription(data.offer);
      stream.getTracks().forEach((t) => pc.addTrack(t));
      await pc.setLocalDescription(await pc.createAnswer());
      channel.postMessage({ answer: pc.localDescription.toJSON(), from: role });
    }
    if (data.answer && role === 'a') await pc.setRemoteDescription(data.answer);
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

async function bareLoop(browser, relay) {
  const { url, ice, close } = await serveBare(BARE_PAGE, relay);
  const [pa, pb] = [await browser.newPage(), await browser.newPage()];
  for (const [i, p] of [pa, pb].entries()) limitPage(p, `bare page ${i + 1}`, WAIT_MS + 5000);
  await Promise.all([pa.goto(url), pb.goto(url)]);
  const answer = [];
  const offer = [];
  for (let i = 0; i < ROUNDS; i++) {
    await Promise.all([pa.reload(), pb.reload()]);
    const [ta, b] = await bareRound(pa, pb, ice, `bare round ${i + 1}`);
    answer.push(Math.max(ta.connected, b.connected) - b.pressed);
    offer.push(b.connected - b.made);
  }
  await Promise.all([pa.reload(), pb.reload()]);
  await bareRound(pa, pb, ice, 'bare call');
  const usage = await overCall(browser.profile);
  await Promise.all([pa.close(), pb.close()]);
  close();
  return { answer: median(answer), offer: median(offer), ...usage };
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
  await openChat(a, b);
  await openChat(b, a);
  const answer = [];
  const offer = [];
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
    answer.push(Math.max(ta, tb) - pressed);
    offer.push(pc.connected - pc.made);
    if (!hangUp) return;
    await control(a, 'Kapat').click({ timeout: WAIT_MS });
    for (const who of [a, b]) await who.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: WAIT_MS });
  };
  // Each window's garbage collected first (`playwrightObjects`), then the processes read.
  const held = async () => {
    const pages = await Promise.all([a, b].map((who) => playwrightObjects(who.page)));
    await sleep(2000);
    return { pages, memory: browserMemory(browser.profile) };
  };
  const first = await held();
  let once = null;
  for (let i = 0; i < ROUNDS; i++) {
    await call(true);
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
  await call(false);
  const usage = await overCall(browser.profile);
  await control(a, 'Kapat').click({ timeout: WAIT_MS });
  await Promise.all([a.page.close(), b.page.close()]);
  await Promise.all(hosts.map((h) => h.stop()));
  return { answer: median(answer.slice(0, ROUNDS)), offer: median(offer.slice(0, ROUNDS)), ...usage, memory };
}

const relay = await startRelay();
const server = await startTestServer({ args: relay.serverArgs });
const browser = await startBrowser({ media: true });
try {
  const app = await appCalls(browser, relay, server);
  const { before, once, unforced, after } = app.memory;
  const grew = (x, key) => `${(x[key] - before[key]).toFixed(0)} MB`;
  const perCall = once ? `; data ${SETTLE_S} s after the first call ${grew(once, 'dataMb')}, then ${((after.dataMb - once.dataMb) / (ROUNDS - 1)).toFixed(1)} MB a call` : '';
  const memoryLine =
    `browser memory ${SETTLE_S} s after ${ROUNDS} calls ended (PSS; its own data): ${before.pssMb.toFixed(0)} -> ${after.pssMb.toFixed(0)} MB, ` +
    `${grew(after, 'pssMb')} more; data ${before.dataMb.toFixed(0)} -> ${after.dataMb.toFixed(0)} MB, ${grew(after, 'dataMb')} more ` +
    `(goal ≤ +${MEMORY_GOAL_MB} MB); before the windows' garbage was collected: ${grew(unforced, 'pssMb')}, data ${grew(unforced, 'dataMb')}${perCall}`;
  // Kept even when the bare loop then fails.
  process.stderr.write(`windows: answer -> both active ${app.answer} ms, offer -> connected ${app.offer} ms, CPU ${app.cpu.toFixed(1)} s\n${memoryLine}\n`);
  const bare = BARE ? await bareLoop(browser, relay) : null;
  if (bare) {
    console.log(`a video call between two windows over coturn on 127.0.0.1 (app, bare loop, ratio, goal); median of ${ROUNDS}, then ${CALL_S} s`);
    const row = (name, x, y, goal) =>
      console.log(`${name.padEnd(26)} ${x.toFixed(1).padStart(8)} ${y.toFixed(1).padStart(8)}  ${(x / Math.max(y, 0.01)).toFixed(2)}x${goal ? `  (≤ ${goal}x)` : ''}`);
    row('answer -> both active (ms)', app.answer, bare.answer, GOALS.setup);
    row('offer -> connected (ms)', app.offer, bare.offer, GOALS.setup);
    row(`browser CPU over ${CALL_S} s (s)`, app.cpu, bare.cpu, GOALS.cpu);
    row('browser memory (MB)', app.rss, bare.rss);
  }
  console.log(memoryLine);
} finally {
  await browser.close();
  await server.stop();
  await relay.stop();
}
