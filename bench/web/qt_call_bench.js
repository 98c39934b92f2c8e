// The whole program's memory over calls in a row, on the real Qt program
// with its call window: two programs (fake camera and microphone) against
// the test server, their calls relayed by coturn on 127.0.0.1. Each round
// is a video call, answered in the callee's call window, hung up in the
// caller's; the figures are each program's processes' PSS and its part that
// is their own data, before the first call, after it, 30 s after the last
// (as it stands, after the pages' garbage is collected, then after the
// engine is told memory is short, which gives back its caches), and which
// processes stayed. With BENCH_HEAP_SNAPSHOT=1 it also names what grew in
// each main page's heap snapshot (taken after the figures it would swell).
// Run by `bench_qt_call` on a private display (`tools/with_display.sh`) inside a
// network namespace of its own (`tools/in_own_network.sh`), as the call
// window's local link may use every address it sees:
//   LUMBRIO_PROGRAM=… LUMBRIO_TEST_SERVER=… tools/in_own_network.sh tools/with_display.sh node bench/web/qt_call_bench.js [rounds]
import { startRelay } from '../../apps/desktop/web/tests/browser/call_rig.js';
import { startTestServer } from '../../apps/desktop/web/tests/browser/harness.js';
import { heapByKind, heapGrowthLines, objectsLine, pageObjects } from './page_objects.js';
import { cpuSecondsOf, pssOf, processesOf } from './process_memory.js';
import { START_MS, register, sleep, startProgram, until } from './program_page.js';

const ROUNDS = Number(process.argv[2]) || 10;
const SETTLE_S = 30;
const MEMORY_GOAL_MB = 30;
const CALL_MS = 60_000;
const HEAP = process.env.BENCH_HEAP_SNAPSHOT === '1';

const click = (selector) => `(() => { const b = document.querySelector(${JSON.stringify(selector)}); b?.click(); return !!b; })()`;
// The call window shows the running time once the call is on.
const ACTIVE = `[...document.querySelectorAll('.camera-window *')].some((e) => !e.children.length && /^\\d+:\\d\\d$/.test(e.textContent.trim()))`;

async function chatOpen(program, otherId) {
  await program.call('open_conversation', { userId: otherId, username: null });
  await program.call('send_message', { conv: otherId, body: 'merhaba', replyTo: null, story: null, ch: null, x: null });
  await program.reload();
  const row = `.chat-row[data-conv="${otherId}"]`;
  await until('the chat row', () => program.evaluate(`!!document.querySelector('${row}')`), START_MS);
  await program.evaluate(click(row));
  await until('the call button', () => program.evaluate(`!!document.querySelector('.pane-header button[title="Görüntülü arama"]')`), START_MS);
}

const mb = (kb) => (kb / 1024).toFixed(0);
// The processes of each program in its first call.
let during = null;

// One call: rung from `a`'s chat, answered in `b`'s call window, hung up in `a`'s; both windows gone.
async function oneCall(a, b) {
  await a.evaluate(click('.pane-header button[title="Görüntülü arama"]'));
  const [inA, inB] = await Promise.all([a.page('#kamera'), b.page('#kamera')]);
  try {
    await until('the answer button', () => inB.evaluate(click('button[title="Görüntülü yanıtla"]')), CALL_MS);
    await until('both calls on', async () => (await inA.evaluate(ACTIVE)) && (await inB.evaluate(ACTIVE)), CALL_MS);
    during ??= [a, b].map((p) => processesOf(p.pid));
    await until('the hang-up button', () => inA.evaluate(click('button[title="Görüşmeyi bitir"]')), CALL_MS);
  } finally {
    inA.close();
    inB.close();
  }
  for (const who of [a, b]) await until(`${who.name}: the call window gone`, async () => !(await who.hasPage('#kamera')), CALL_MS);
}


const figures = (m) => `${mb(m.kb)} MB (data ${mb(m.dataKb)}, ${m.processes} processes)`;

const relay = await startRelay();
const server = await startTestServer({ args: relay.serverArgs });
const started = [];
try {
  const a = await startProgram('caller', { LUMBRIO_FAKE_MEDIA: '1' });
  started.push(a);
  const b = await startProgram('callee', { LUMBRIO_FAKE_MEDIA: '1' });
  started.push(b);
  const aId = await register(a, 'Deniz', server.address);
  const bId = await register(b, 'Eda', server.address);
  await chatOpen(a, bId);
  await chatOpen(b, aId);
  const before = [await a.memory(), await b.memory()];
  const processesBefore = [a, b].map((p) => processesOf(p.pid));
  const objectsBefore = await Promise.all([a, b].map((p) => pageObjects(p.send)));
  const heapBefore = HEAP ? await Promise.all([a, b].map((p) => heapByKind(p.send, p.on))) : null;
  let once = null;
  let processesOnce = null;
  let cpu = [0, 0];
  for (let i = 0; i < ROUNDS; i++) {
    const start = [a, b].map((p) => cpuSecondsOf(p.pid));
    await oneCall(a, b);
    cpu = [a, b].map((p, j) => cpu[j] + cpuSecondsOf(p.pid) - start[j]);
    if (i === 0) {
      once = [await a.memory(), await b.memory()];
      processesOnce = [a, b].map((p) => processesOf(p.pid));
    }
  }
  await sleep(SETTLE_S * 1000);
  const unforced = [pssOf(a.pid), pssOf(b.pid)];
  const after = [await a.memory(), await b.memory()];
  const processesAfter = [a, b].map((p) => processesOf(p.pid));
  // The engine's pressure signal reaches its own process and every renderer.
  const kept = [];
  for (const p of [a, b]) {
    await p.evaluate('(window.benchMark = 1)');
    await p.send('Memory.simulatePressureNotification', { level: 'critical' });
  }
  for (const p of [a, b]) {
    await until(`${p.name}: the page after the pressure`, () => p.evaluate('document.readyState === "complete"'), START_MS);
    kept.push(await p.evaluate('window.benchMark === 1'));
  }
  const pressed = [await a.memory(), await b.memory()];
  const heapAfter = HEAP ? await Promise.all([a, b].map((p) => heapByKind(p.send, p.on))) : null;
  console.log(`the program over ${ROUNDS} video calls in a row with its call window (PSS of its processes; data: what is no mapped file)`);
  for (const [i, program] of [a, b].entries()) {
    const grew = (m) => `${mb(m.kb - before[i].kb)} MB, data ${mb(m.dataKb - before[i].dataKb)} MB`;
    console.log(`${program.name.padEnd(7)} before ${figures(before[i])}; CPU ${(cpu[i] / ROUNDS).toFixed(1)} s a call`);
    console.log(`        after the first call ${figures(once[i])}: ${grew(once[i])}`);
    console.log(`        ${SETTLE_S} s after the last, as it stands ${figures(unforced[i])}: ${grew(unforced[i])}`);
    console.log(`        then with the pages' garbage collected ${figures(after[i])}: ${grew(after[i])} (goal ≤ +${MEMORY_GOAL_MB} MB)`);
    console.log(`        then told memory is short ${figures(pressed[i])}: ${grew(pressed[i])}${kept[i] ? '' : ' (the main page was loaded again meanwhile)'}`);
    const was = new Map(processesBefore[i].map((p) => [p.pid, p]));
    const collected = new Map(processesAfter[i].map((p) => [p.pid, p]));
    const first = new Map(processesOnce[i].map((p) => [p.pid, p]));
    console.log('        each process: before -> after the first call -> garbage collected -> memory short, MB');
    for (const p of processesOf(program.pid)) {
      const at = (m) => (m ? `${mb(m.kb)} (data ${mb(m.dataKb)})` : 'new');
      console.log(`        ${p.kind.padEnd(34)} pid ${p.pid}: ${at(was.get(p.pid))} -> ${at(first.get(p.pid))} -> ${at(collected.get(p.pid))} -> ${at(p)}`);
    }
    // What the first call started (the call window's renderer, the camera's and the sound's services) and outlived it.
    const started = during[i].filter((p) => !was.has(p.pid));
    const stayed = started.filter((p) => collected.has(p.pid)).map((p) => p.kind);
    const went = started.filter((p) => !collected.has(p.pid)).map((p) => p.kind);
    console.log(`        started by the first call, gone ${SETTLE_S} s after the last: ${went.join(', ') || 'none'}; still there: ${stayed.join(', ') || 'none'}`);
    console.log(`        in the first call: ${during[i].map((x) => `${x.kind} ${mb(x.kb)}`).join(', ')}`);
    console.log(`        the main page before: ${objectsLine(objectsBefore[i])}`);
    console.log(`        the main page after:  ${objectsLine(await pageObjects(program.send))}`);
    if (HEAP) for (const line of heapGrowthLines(heapBefore[i], heapAfter[i])) console.log(`        ${line}`);
  }
} finally {
  for (const program of started.reverse()) await program.stop().catch(() => {});
  await server.stop();
  await relay.stop();
}
