// Calls of 2, 3 and 4 windows in a full mesh against bare WebRTC pages in
// the same mesh, all over the same coturn on 127.0.0.1 with the fake
// microphone, in one browser: the browser's CPU time and memory per page
// over a voice call of CALL_S seconds at each size, and the time for a third
// person to join a call of two (press -> both of its connections up, taken
// in the page as the bare page takes its own; median of ROUNDS).
//   node bench/web/group_call_bench.js [--join] [--trace] [--profile] [--threads] [--noise=MODE] [--muted]
// (LUMBRIO_HEADLESS and LUMBRIO_TEST_SERVER name the binaries). --join
// measures the third join alone; --trace prints the last third join's set-up
// steps in all three windows, --profile the joining window's main thread
// over it; --threads the browser's CPU by thread at each size; --noise the
// windows' noise suppression ("off", "standard"; "strong" by default), to
// weigh the denoiser's share; --muted every window muted while its CPU is
// taken (the denoiser then does no work). Every window counts the audio
// worklet nodes it makes: the page keeps one denoiser node for its life.
import { callPerson, control, recordConnections, startRelay } from '../../apps/desktop/web/tests/browser/call_rig.js';
import { startBrowser, startHost, startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { serveBare } from './bare_page.js';
import { browserUsage, threadLines, threadUsage } from './browser_usage.js';
import { traceCallSetUp, traceLines } from './call_trace.js';
import { limitPage } from './page_limits.js';

const JOIN_ONLY = process.argv.includes('--join');
const SIZES = JOIN_ONLY ? [3] : [2, 3, 4];
const ROUNDS = 5;
const CALL_S = 15;
const GOAL = 1.3;
const JOIN_GOAL = 1.5;
const WAIT_MS = 30_000;
const TRACE = process.argv.includes('--trace');
const PROFILE = process.argv.includes('--profile');
const THREADS = process.argv.includes('--threads');
const NOISE = process.argv.find((a) => a.startsWith('--noise='))?.slice('--noise='.length) ?? null;
const MUTED = process.argv.includes('--muted');
const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const progress = (text) => process.stderr.write(text + '\n');

/** CPU seconds and memory (MB) per page of `pages` open pages over CALL_S (with --threads, by thread too). */
async function perPage(profile, pages) {
  const threads = THREADS ? threadUsage(profile) : null;
  const start = browserUsage(profile);
  await sleep(CALL_S * 1000);
  const end = browserUsage(profile);
  return { cpu: (end.cpuS - start.cpuS) / pages, rss: end.rssMb / pages, threads: threads && threadLines(threads, threadUsage(profile)) };
}

// The bare page: one connection per other page, the newcomer offering to
// everyone already there, signals through a broadcast channel; every
// incoming sound plays through an audio element, as in a call.
const BARE = `<!doctype html><body><script>
const pcs = new Map();
let channel;
let me;
let ice;
let stream;
function make(peer) {
  const pc = new RTCPeerConnection({ iceServers: ice, iceTransportPolicy: 'relay', bundlePolicy: 'max-bundle', rtcpMuxPolicy: 'require' });
  pc.queued = [];
  stream.getTracks().forEach((t) => pc.addTrack(t, stream));
  pc.onicecandidate = (e) => e.candidate && channel.postMessage({ to: peer, from: me, ice: e.candidate.toJSON() });
  pc.ontrack = (e) => {
    const audio = new Audio();
    audio.srcObject = new MediaStream([e.track]);
    audio.play().catch(() => {});
  };
  pcs.set(peer, pc);
  return pc;
}
async function remote(pc, description) {
  await pc.setRemoteDescription(description);
  for (const c of pc.queued.splice(0)) pc.addIceCandidate(c).catch(() => {});
}
const openMic = async () => (stream = await navigator.mediaDevices.getUserMedia({ audio: true }));
// The first page opens its microphone here, the others when they join.
window.bareListen = async (id, servers) => {
  me = id;
  ice = servers;
  if (id === 0) await openMic();
  channel = new BroadcastChannel('mesh');
  channel.onmessage = async ({ data }) => {
    if (data.leave !== undefined) {
      pcs.get(data.leave)?.close();
      pcs.delete(data.leave);
      return;
    }
    if (data.to !== me) return;
    if (data.offer) {
      const pc = make(data.from);
      await remote(pc, data.offer);
      await pc.setLocalDescription(await pc.createAnswer());
      channel.postMessage({ to: data.from, from: me, answer: pc.localDescription.toJSON() });
    }
    const pc = pcs.get(data.from);
    if (!pc) return;
    if (data.answer) await remote(pc, data.answer);
    if (data.ice) {
      if (pc.remoteDescription) pc.addIceCandidate(data.ice).catch(() => {});
      else pc.queued.push(data.ice);
    }
  };
};
// A join opens the microphone, as a window's does.
window.bareJoin = async (others) => {
  const started = Date.now();
  await openMic();
  const made = others.map((peer) => make(peer));
  await Promise.all(made.map(async (pc, i) => {
    await pc.setLocalDescription(await pc.createOffer());
    channel.postMessage({ to: others[i], from: me, offer: pc.localDescription.toJSON() });
  }));
  await Promise.all(made.map((pc) => new Promise((resolve, reject) => {
    const check = () => {
      if (pc.connectionState === 'connected') resolve();
      if (pc.connectionState === 'failed') reject(new Error('bare connection failed'));
    };
    pc.addEventListener('connectionstatechange', check);
    check();
    setTimeout(() => reject(new Error('bare connection timed out: ' + pc.connectionState + ' ' + pc.iceConnectionState)), ${WAIT_MS});
  })));
  return Date.now() - started;
};
window.bareLeave = () => {
  stream.getTracks().forEach((t) => t.stop());
  for (const pc of pcs.values()) pc.close();
  pcs.clear();
  channel.postMessage({ leave: me });
};
</script>`;

async function bareMesh(browser, relay) {
  const { url, ice, close } = await serveBare(BARE, relay);
  const usage = {};
  let join = null;
  for (const n of SIZES) {
    const pages = await Promise.all(Array.from({ length: n }, async (_, i) => limitPage(await browser.newPage(), `bare page ${i + 1}`, WAIT_MS + 5000)));
    await Promise.all(pages.map((p) => p.goto(url, { timeout: WAIT_MS })));
    await Promise.all(pages.map((p, i) => p.evaluate(([id, servers]) => window.bareListen(id, servers), [i, ice])));
    for (let i = 1; i < n; i++) {
      await within(pages[i].evaluate((others) => window.bareJoin(others), [...Array(i).keys()]), `bare page ${i + 1} joining ${i}`, WAIT_MS + 5000);
    }
    progress(`bare pages: ${n} in a mesh`);
    if (!JOIN_ONLY) usage[n] = await perPage(browser.profile, n);
    if (n === 3) {
      const times = [];
      for (let r = 0; r < ROUNDS; r++) {
        await pages[2].evaluate(() => window.bareLeave());
        await sleep(500);
        times.push(await within(pages[2].evaluate(() => window.bareJoin([0, 1])), `bare third join ${r + 1}`, WAIT_MS + 5000));
      }
      join = median(times);
    }
    await Promise.all(pages.map((p) => p.close()));
  }
  close();
  return { usage, join };
}

const inCall = (n) => (who) =>
  who.page.waitForFunction(
    (count) => {
      const call = window.lumbrioTest.callStore.get().call;
      return call?.phase === 'active' && call.peers.filter((p) => p.state === 'connected').length >= count;
    },
    n - 1,
    { timeout: WAIT_MS },
  );
const noCall = (who) => who.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: WAIT_MS });

async function appMesh(browser, server) {
  const hosts = await Promise.all(Array.from({ length: Math.max(...SIZES) }, () => startHost()));
  const people = [];
  for (const [i, host] of hosts.entries()) {
    const who = await callPerson(browser, server, host, 'Kisi' + i);
    limitPage(who.page, who.name ?? 'Kisi' + i, WAIT_MS);
    await watched(who.page);
    if (NOISE) await who.page.evaluate((noise) => window.lumbrioTest.settingsStore.update({ noise }), NOISE);
    people.push(who);
  }
  const usage = {};
  let join = null;
  let trace = [];
  let profile = [];
  let nodes = 0;
  for (const n of SIZES) {
    const [a, ...others] = people.slice(0, n);
    await a.page.evaluate((ids) => window.lumbrioTest.callEngine.startMultiCall(ids, false), others.map((o) => o.id));
    for (const who of others) {
      await control(who, n === 2 ? 'Yanıtla' : 'Sesli katıl').click({ timeout: WAIT_MS });
      await inCall(2)(who);
    }
    await Promise.all(people.slice(0, n).map(inCall(n)));
    // The pages not in this call are left out of the count.
    const idle = people.slice(n);
    await Promise.all(idle.map((who) => who.page.close()));
    progress(`windows: ${n} in a call`);
    const inIt = people.slice(0, n);
    if (MUTED) await Promise.all(inIt.map((who) => who.page.evaluate(() => window.lumbrioTest.callEngine.toggleMute())));
    if (!JOIN_ONLY) usage[n] = await perPage(browser.profile, n);
    if (MUTED) await Promise.all(inIt.map((who) => who.page.evaluate(() => window.lumbrioTest.callEngine.toggleMute())));
    if (n === 3) {
      const c = people[2];
      const times = [];
      await c.page.evaluate(() => window.lumbrioTest.mainStore.setView('calls'));
      for (let r = 0; r < ROUNDS; r++) {
        await control(c, 'Ayrıl').click({ timeout: WAIT_MS });
        await noCall(c);
        await Promise.all([people[0], people[1]].map(inCall(2)));
        const bar = c.page.locator('.call-ongoing button', { hasText: 'Katıl' });
        await bar.waitFor({ timeout: WAIT_MS });
        await c.page.evaluate(watchJoin);
        const profiler = PROFILE && r === ROUNDS - 1 ? await startProfile(c.page) : null;
        await bar.click({ timeout: WAIT_MS });
        // Waited for in the page without polling: a poll on every frame would make the page draw throughout.
        await c.page.evaluate(() => window.joinTimes.done);
        const { pressed, joined } = await c.page.evaluate(() => ({ pressed: window.joinTimes.pressed, joined: window.joinTimes.joined }));
        if (profiler) profile = await stopProfile(profiler);
        times.push(joined - pressed);
        if (TRACE && r === ROUNDS - 1) trace = await traceLines(people.slice(0, 3).map((who) => ({ name: who.name, page: who.page })), pressed);
      }
      join = median(times);
    }
    for (const who of people.slice(0, n)) {
      nodes = Math.max(nodes, await who.page.evaluate(() => window.workletNodes ?? 0));
      if (await who.page.evaluate(() => window.lumbrioTest.callStore.get().call?.phase === 'active')) {
        await control(who, n === 2 ? 'Kapat' : 'Ayrıl').click({ timeout: WAIT_MS });
      }
      await noCall(who);
    }
    await sleep(2000);
    for (const [i, who] of people.entries()) {
      if (!who.page.isClosed()) continue;
      people[i] = await callPersonAgain(browser, who);
    }
  }
  await Promise.all(people.map((who) => who.page.close()));
  await Promise.all(hosts.map((h) => h.stop()));
  return { usage, join, trace, profile, nodes };
}

async function startProfile(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  return cdp;
}

/** The functions that took the most of the joining page's main thread (self time, ms). */
async function stopProfile(cdp) {
  const { profile } = await cdp.send('Profiler.stop');
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const dt = profile.timeDeltas;
  profile.samples.forEach((id, i) => {
    const n = byId.get(id);
    const f = n.callFrame;
    const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`;
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
  });
  return [...self].sort((x, y) => y[1] - x[1]).slice(0, 25).map(([k, ms]) => `${ms.toFixed(1).padStart(7)} ms  ${k}`);
}

// In the joining window: the press (its first click from now) and the moment
// both of its connections are up, as the bare page notes its own span.
function watchJoin() {
  let joined;
  window.joinTimes = { done: new Promise((resolve) => (joined = resolve)) };
  window.addEventListener('click', () => (window.joinTimes.pressed ??= Date.now()), { capture: true, once: true });
  const check = (state) => {
    const call = state.call;
    const up = call?.phase === 'active' && call.peers.filter((p) => p.state === 'connected').length >= 2;
    if (up && window.joinTimes.pressed && !window.joinTimes.joined) {
      window.joinTimes.joined = Date.now();
      joined();
    }
  };
  window.joinStop?.();
  window.joinStop = window.lumbrioTest.callStore.subscribe(check);
}

// In a window: the audio worklet nodes it made, in `window.workletNodes`.
function countWorkletNodes() {
  const Made = globalThis.AudioWorkletNode;
  if (!Made) return;
  globalThis.AudioWorkletNode = class extends Made {
    constructor(...args) {
      super(...args);
      window.workletNodes = (window.workletNodes ?? 0) + 1;
    }
  };
}

/** `page` counts its worklet nodes (and with --trace traces its calls' set-up) from its next load on. */
async function watched(page) {
  await page.addInitScript(countWorkletNodes);
  if (TRACE) await page.addInitScript(traceCallSetUp);
  await page.reload();
  await page.locator('.shell').waitFor({ timeout: WAIT_MS });
}

/** A fresh page on the host `who` registered on. */
async function callPersonAgain(browser, who) {
  const page = await browser.newPage();
  await page.addInitScript(recordConnections);
  await page.addInitScript(countWorkletNodes);
  if (TRACE) await page.addInitScript(traceCallSetUp);
  limitPage(page, 'a page again', WAIT_MS);
  await page.setViewportSize({ width: 1000, height: 680 });
  await page.goto(who.host.url);
  await page.locator('.shell').waitFor({ timeout: WAIT_MS });
  if (NOISE) await page.evaluate((noise) => window.lumbrioTest.settingsStore.update({ noise }), NOISE);
  return { ...who, page };
}

const relay = await startRelay();
const server = await startTestServer({ args: relay.serverArgs });
const browser = await startBrowser({ media: true });
try {
  const app = await appMesh(browser, server);
  const bare = await bareMesh(browser, relay);
  console.log(`voice calls in a full mesh over coturn on 127.0.0.1 (app, bare pages, ratio, goal); per page over ${CALL_S} s`);
  const row = (name, x, y, goal) =>
    console.log(`${name.padEnd(34)} ${x.toFixed(2).padStart(9)} ${y.toFixed(2).padStart(9)}  ${(x / Math.max(y, 0.001)).toFixed(2)}x${goal ? `  (≤ ${goal}x)` : ''}`);
  for (const n of JOIN_ONLY ? [] : SIZES) {
    row(`${n} people: CPU per page (s)`, app.usage[n].cpu, bare.usage[n].cpu, GOAL);
    row(`${n} people: memory per page (MB)`, app.usage[n].rss, bare.usage[n].rss, GOAL);
  }
  row(`third person joins (ms, median of ${ROUNDS})`, app.join, bare.join, JOIN_GOAL);
  console.log(`audio worklet nodes made by one window, most of any: ${app.nodes}${MUTED ? '; the windows muted while measured' : ''}`);
  for (const n of THREADS && !JOIN_ONLY ? SIZES : []) {
    console.log(`${n} people, CPU by thread over ${CALL_S} s, all pages: windows | bare pages`);
    const [x, y] = [app.usage[n].threads, bare.usage[n].threads];
    for (let i = 0; i < Math.max(x.length, y.length); i++) console.log(`${(x[i] ?? '').padEnd(40)} | ${y[i] ?? ''}`);
  }
  if (TRACE) console.log(['the last third join, from the press (ms):', ...app.trace].join('\n'));
  if (PROFILE) console.log(['the joining window\'s main thread over the last third join:', ...app.profile].join('\n'));
} finally {
  await browser.close();
  await server.stop();
  await relay.stop();
}
