// The real Qt program on the display it was started under, driven over its
// page's devtools protocol: its own data folder and profile, commands run
// beside the page's own, and every wait limited. Shared by the benchmarks
// of the whole program.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { within } from '../../apps/desktop/web/tests/browser/harness.js';
import { LIVE_URLS } from './live_urls.js';
import { pssOf } from './process_memory.js';

const webDir = fileURLToPath(new URL('../../apps/desktop/web/', import.meta.url));
const { default: WebSocket } = await import(pathToFileURL(createRequire(webDir + 'package.json').resolve('ws')).href);

export const START_MS = 90_000;
// The longest one devtools request may take (a page's script writing thousands of messages).
export const SEND_MS = 30 * 60_000;
const SETTLE_MS = 3000;
// Readings of the program's memory whose median is one figure: one alone swings by tens of MB.
const READINGS = 5;
const APP_URL = 'lumbrio://app/index.html';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const freePort = () =>
  new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });

const median = (xs) => {
  const sorted = [...xs].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** The median of `pssOf` readings: the total's, its parts', each kind's, and the lowest and highest total. */
export function medianOf(readings) {
  const kinds = new Set(readings.flatMap((r) => Object.keys(r.byKind)));
  const byKind = Object.fromEntries([...kinds].map((kind) => [kind, median(readings.map((r) => r.byKind[kind] ?? 0))]));
  const totals = readings.map((r) => r.kb);
  return {
    kb: median(totals),
    dataKb: median(readings.map((r) => r.dataKb ?? 0)),
    shmem: median(readings.map((r) => r.shmem ?? 0)),
    anon: median(readings.map((r) => r.anon ?? 0)),
    processes: Math.max(...readings.map((r) => r.processes)),
    byKind,
    spread: [Math.min(...totals), Math.max(...totals)],
  };
}

export async function until(what, test, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await test().catch(() => null);
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what}: not within ${ms} ms`);
    await sleep(250);
  }
}

// Wraps the injected QWebChannel, whichever script runs first, so the bench
// can run commands beside the page's own: `benchCall(name, args)` resolves
// to the parsed answer or rejects with the error text.
const CHANNEL_HOOK = `(() => {
  let calls = 0;
  const pending = new Map();
  const wrap = (Real) => function (transport, ready) {
    return new Real(transport, (channel) => {
      const bridge = channel.objects.lumbrio;
      bridge.answer.connect((call, kind, body) => {
        const waiting = pending.get(call);
        if (!waiting) return;
        pending.delete(call);
        if (kind === 'ok') waiting.resolve(JSON.parse(body));
        else waiting.reject(kind + ' ' + body);
      });
      window.benchCall = (name, args) => new Promise((resolve, reject) => {
        const id = 2e9 + ++calls;
        pending.set(id, { resolve, reject });
        bridge.invoke(id, name, JSON.stringify(args ?? {}));
      });
      ready(channel);
    });
  };
  let current = window.QWebChannel && wrap(window.QWebChannel);
  if (current) window.QWebChannel = current;
  else Object.defineProperty(window, 'QWebChannel', { configurable: true, get: () => current, set: (v) => { current = wrap(v); } });
})();`;

// One page of a program over its devtools socket: `send(method, params)`,
// `evaluate(expression)` (awaited, by value) and `close()`.
async function connectPage(name, port, matches) {
  const target = await until(
    `${name}: the page`,
    async () => {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      return list.find((t) => t.type === 'page' && matches(t.url));
    },
    START_MS,
  );
  const socket = new WebSocket(target.webSocketDebuggerUrl);
  let next = 0;
  const waiting = new Map();
  const listeners = new Map(); // event method -> its handlers
  socket.on('message', (raw) => {
    const reply = JSON.parse(raw);
    if (reply.method) for (const handler of listeners.get(reply.method) ?? []) handler(reply.params);
    const pending = waiting.get(reply.id);
    if (!pending) return;
    waiting.delete(reply.id);
    if (reply.error) pending.reject(new Error(`${name}: ${pending.method}: ${reply.error.message}`));
    else pending.resolve(reply.result);
  });
  await within(new Promise((resolve, reject) => socket.once('open', resolve).once('error', reject)), `${name}: the devtools socket`, START_MS);
  const send = (method, params = {}) =>
    within(
      new Promise((resolve, reject) => {
        const id = ++next;
        waiting.set(id, { resolve, reject, method });
        socket.send(JSON.stringify({ id, method, params }));
      }),
      `${name}: ${method}`,
      SEND_MS,
    );
  async function evaluate(expression) {
    const { result, exceptionDetails } = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }).catch((error) => {
      throw new Error(`${error.message} (${expression.slice(0, 80)})`);
    });
    if (exceptionDetails) throw new Error(`${name}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }
  /** Calls `handler(params)` on each event `method`; returns the function that stops it. */
  const on = (method, handler) => {
    if (!listeners.has(method)) listeners.set(method, new Set());
    listeners.get(method).add(handler);
    return () => listeners.get(method).delete(handler);
  };
  return { send, on, evaluate, close: () => socket.close() };
}

/** One program: its own data folder and profile, its page reached over the devtools port. */
export async function startProgram(name, env = {}) {
  const data = mkdtempSync(join(tmpdir(), `lumbrio-bench-${name}-`));
  const port = await freePort();
  const child = spawn(process.env.LUMBRIO_PROGRAM, [], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, ...env, KELVAROSSA_DATA_DIR: data, KELVAROSSA_PROFILE: name, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, SPDLOG_LEVEL: 'warn' },
  });
  const main = await connectPage(name, port, (url) => url.startsWith(APP_URL) && !url.includes('#'));
  const { send, on, evaluate } = main;
  // The page's scripts run only once its domain is on.
  await send('Page.enable');
  await send('Page.addScriptToEvaluateOnNewDocument', { source: CHANNEL_HOOK });
  await send('Page.addScriptToEvaluateOnNewDocument', { source: LIVE_URLS });
  const reload = async () => {
    // Through the protocol: an evaluation may find the page between documents.
    await send('Page.reload', { ignoreCache: false });
    await sleep(500);
    await until(`${name}: the channel`, () => evaluate('typeof window.benchCall === "function" && document.readyState === "complete"'), START_MS);
  };
  await reload();
  return {
    name,
    pid: child.pid,
    send,
    on,
    evaluate,
    reload,
    /** Another page of the program, its address ending in `hash` (the kamera window's "#kamera"). */
    page: (hash) => connectPage(`${name} ${hash}`, port, (url) => url.startsWith(APP_URL) && url.endsWith(hash)),
    /** Whether a page of the program with its address ending in `hash` is open. */
    async hasPage(hash) {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      return list.some((t) => t.type === 'page' && t.url.startsWith(APP_URL) && t.url.endsWith(hash));
    },
    call: (command, args) => evaluate(`window.benchCall(${JSON.stringify(command)}, ${JSON.stringify(args)})`),
    /**
     * The program's memory as the median of `readings` readings, each after
     * the page's garbage is collected and the engine is told memory runs
     * short (it then drops its caches and hands freed pages back), with the
     * median of each kind of process beside it and the spread of the totals.
     */
    async memory(readings = READINGS) {
      await send('HeapProfiler.enable');
      const taken = [];
      for (let i = 0; i < readings; i++) {
        await send('HeapProfiler.collectGarbage');
        await send('HeapProfiler.collectGarbage');
        // Not `Memory.forciblyPurgeJavaScriptMemory`: it leaves the page without a script context.
        // An older engine may lack the signal; a reading without it is still a reading.
        await send('Memory.simulatePressureNotification', { level: 'critical' }).catch(() => {});
        await sleep(SETTLE_MS);
        taken.push(pssOf(child.pid));
      }
      return { ...medianOf(taken), nodes: await evaluate("document.getElementsByTagName('*').length"), urls: await evaluate('window.benchLiveUrls?.() ?? 0') };
    },
    /** The page's JavaScript heap in use (bytes), as the engine counts it. */
    heapUsed: async () => (await send('Runtime.getHeapUsage')).usedSize,
    async stop() {
      main.close();
      child.kill('SIGTERM');
      await within(new Promise((resolve) => child.once('exit', resolve)), `${name} exit`, 20_000).catch(() => child.kill('SIGKILL'));
      rmSync(data, { recursive: true, force: true });
    },
  };
}

export async function register(program, display, address) {
  await program.evaluate("(localStorage.setItem('dil', 'tr'), 1)");
  await program.call('register', { name: display, serverUrl: address });
  await program.reload();
  await until(`${program.name}: the shell`, () => program.evaluate("!!document.querySelector('.shell')"), START_MS);
  return (await program.call('app_state', {})).userId;
}

