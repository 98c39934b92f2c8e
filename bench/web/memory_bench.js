// The whole program's memory: the `lumbrio` process and its web engine's
// processes, their proportional set sizes from /proc/PID/smaps_rollup added
// up, on the real Qt program against the test server. Two programs, a
// sender and a receiver, each with its own profile, driven through the
// devtools protocol of their pages. The figures, each but `during` after
// the page's garbage is collected:
//   rest      the sender with one account, registered, at rest;
//   sent      the sender after its page has written 10,000 messages into one
//             chat through its composer;
//   during    the highest figure of the sender while it wrote them (sampled
//             every 2 s, without a collection);
//   after 30 s  the sender 30 s after the last of them was received (its
//             back end gives freed memory back on its own by then);
//   scrolled  the receiver after opening that chat and scrolling to its first
//             message (with the time that took and what its pages cost).
// Run by `bench_memory` on a private display (`tools/with_display.sh`):
//   LUMBRIO_PROGRAM=… LUMBRIO_TEST_SERVER=… tools/with_display.sh node bench/web/memory_bench.js [count]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { kindsLine, pssOf } from './process_memory.js';

const webDir = fileURLToPath(new URL('../../apps/desktop/web/', import.meta.url));
const { default: WebSocket } = await import(pathToFileURL(createRequire(webDir + 'package.json').resolve('ws')).href);

const MESSAGES = Number(process.argv[2]) || 10000;
const START_MS = 90_000;
const SEND_MS = 30 * 60_000;
const SCROLL_MS = 10 * 60_000;
const SETTLE_MS = 5000;
const APP_URL = 'lumbrio://app/index.html';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const freePort = () =>
  new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });

async function until(what, test, ms) {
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

/** One program: its own data folder and profile, its page reached over the devtools port. */
async function startProgram(name) {
  const data = mkdtempSync(join(tmpdir(), `lumbrio-memory-${name}-`));
  const port = await freePort();
  const child = spawn(process.env.LUMBRIO_PROGRAM, [], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, KELVAROSSA_DATA_DIR: data, KELVAROSSA_PROFILE: name, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, SPDLOG_LEVEL: 'warn' },
  });
  let socket = null;
  let next = 0;
  const waiting = new Map();
  const send = (method, params = {}) =>
    within(
      new Promise((resolve, reject) => {
        const id = ++next;
        waiting.set(id, { resolve, reject });
        socket.send(JSON.stringify({ id, method, params }));
      }),
      `${name}: ${method}`,
      SEND_MS,
    );
  async function attach() {
    const targets = await until(
      `${name}: the page`,
      async () => {
        const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
        return list.find((t) => t.type === 'page' && t.url.startsWith(APP_URL));
      },
      START_MS,
    );
    socket = new WebSocket(targets.webSocketDebuggerUrl);
    socket.on('message', (raw) => {
      const reply = JSON.parse(raw);
      const pending = waiting.get(reply.id);
      if (!pending) return;
      waiting.delete(reply.id);
      if (reply.error) pending.reject(new Error(reply.error.message));
      else pending.resolve(reply.result);
    });
    await within(new Promise((resolve, reject) => socket.once('open', resolve).once('error', reject)), `${name}: the devtools socket`, START_MS);
  }
  /** The value of `expression` (awaited) in the page. */
  async function evaluate(expression) {
    const { result, exceptionDetails } = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(`${name}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }
  await attach();
  // The page's scripts run only once its domain is on.
  await send('Page.enable');
  await send('Page.addScriptToEvaluateOnNewDocument', { source: CHANNEL_HOOK });
  const reload = async () => {
    await evaluate('(setTimeout(() => location.reload(), 0), 1)');
    await sleep(500);
    await until(`${name}: the channel`, () => evaluate('typeof window.benchCall === "function" && document.readyState === "complete"'), START_MS);
  };
  await reload();
  return {
    name,
    pid: child.pid,
    evaluate,
    reload,
    call: (command, args) => evaluate(`window.benchCall(${JSON.stringify(command)}, ${JSON.stringify(args)})`),
    async memory() {
      await send('HeapProfiler.enable');
      await send('HeapProfiler.collectGarbage');
      await sleep(SETTLE_MS);
      return { ...pssOf(child.pid), nodes: await evaluate("document.getElementsByTagName('*').length") };
    },
    async stop() {
      socket?.close();
      child.kill('SIGTERM');
      await within(new Promise((resolve) => child.once('exit', resolve)), `${name} exit`, 20_000).catch(() => child.kill('SIGKILL'));
      rmSync(data, { recursive: true, force: true });
    },
  };
}

async function register(program, display, address) {
  await program.evaluate("(localStorage.setItem('dil', 'tr'), 1)");
  await program.call('register', { name: display, serverUrl: address });
  await program.reload();
  await until(`${program.name}: the shell`, () => program.evaluate("!!document.querySelector('.shell')"), START_MS);
  return (await program.call('app_state', {})).userId;
}

// Runs in the sender's page: writes `count` messages through the composer, a
// few waiting at a time, as fast as the field takes them.
const WRITE = (count) => `(async () => {
  const field = () => document.querySelector('textarea.composer-field');
  const value = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
  for (let i = 1; i <= ${count}; i++) {
    const el = field();
    value.call(el, 'm ' + i);
    el.dispatchEvent(new Event('input', { bubbles: true }));
    el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    if (i % 25 === 0) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return true;
})()`;

// Runs in the receiver's page: to the top again and again until the first
// message is drawn; answers the whole time and each page's cost (ms).
const SCROLL_TO_FIRST = `(async () => {
  const list = document.querySelector('.message-list');
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const firstShown = () => [...list.querySelectorAll('.bubble-row .text')].some((t) => t.textContent === 'm 0');
  const start = performance.now();
  const pages = [];
  // A page of 60 rows puts thousands of pixels in front; a row measured anew, a few.
  let height = list.scrollHeight;
  let since = start;
  while (!firstShown()) {
    list.scrollTop = 0;
    await frame();
    if (list.scrollHeight - height > 1000) {
      const t = performance.now();
      pages.push(t - since);
      since = t;
    }
    height = list.scrollHeight;
  }
  return { ms: performance.now() - start, pages };
})()`;

const average = (xs) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : 0);
const mb = (kb) => (kb / 1024).toFixed(0);

const server = await startTestServer();
const started = [];
try {
  const sender = await startProgram('sender');
  started.push(sender);
  const receiver = await startProgram('receiver');
  started.push(receiver);
  const senderId = await register(sender, 'Deniz', server.address);
  const receiverId = await register(receiver, 'Eda', server.address);

  const rest = await sender.memory();
  console.log(`rest      ${mb(rest.kb)} MB (${rest.processes} processes, ${rest.nodes} DOM nodes): the sender with one account`);
  console.log(`          by process (MB): ${kindsLine(rest.byKind)}`);

  // A chat is listed once it has a message: the first one goes out beside the page, the rest through its composer.
  await sender.call('open_conversation', { userId: receiverId, username: null });
  await sender.call('send_message', { conv: receiverId, body: 'm 0', replyTo: null, story: null, ch: null, x: null });
  await sender.reload();
  await until('the chat row', () => sender.evaluate(`!!document.querySelector('.chat-row[data-conv="${receiverId}"]')`), START_MS);
  await sender.evaluate(`(document.querySelector('.chat-row[data-conv="${receiverId}"]').click(), 1)`);
  await until('the composer', () => sender.evaluate("!!document.querySelector('textarea.composer-field')"), START_MS);
  const writing = Date.now();
  let peak = 0;
  const sampling = setInterval(() => {
    peak = Math.max(peak, pssOf(sender.pid).kb);
  }, 2000);
  const last = `m ${MESSAGES}`;
  try {
    await sender.evaluate(WRITE(MESSAGES));
    await until(
      'the last message received',
      async () => (await receiver.call('messages', { conv: senderId, before: null, limit: 1, ch: null }))[0]?.body === last,
      SEND_MS,
    );
  } finally {
    clearInterval(sampling);
  }
  const burstEnd = Date.now();
  console.log(`          ${MESSAGES} messages written and received in ${((burstEnd - writing) / 1000).toFixed(0)} s`);
  console.log(`during    ${mb(peak)} MB at most: the sender while writing them`);
  const sent = await sender.memory();
  console.log(`sent      ${mb(sent.kb)} MB (${sent.processes} processes, ${sent.nodes} DOM nodes): the sender after writing them`);
  console.log(`          by process (MB): ${kindsLine(sent.byKind)}`);
  await sleep(Math.max(0, burstEnd + 30_000 - Date.now()));
  const settled = await sender.memory();
  console.log(`after 30 s ${mb(settled.kb)} MB: the sender 30 s after the burst (goal: within 50 MB of rest, +${mb(settled.kb - rest.kb)} MB)`);
  console.log(`          by process (MB): ${kindsLine(settled.byKind)}`);

  await receiver.reload();
  await until('the chat row', () => receiver.evaluate(`!!document.querySelector('.chat-row[data-conv="${senderId}"]')`), START_MS);
  await receiver.evaluate(`(document.querySelector('.chat-row[data-conv="${senderId}"]').click(), 1)`);
  await until('the newest row', () => receiver.evaluate(`[...document.querySelectorAll('.bubble-row .text')].some((t) => t.textContent === ${JSON.stringify(last)})`), START_MS);
  const scroll = await within(receiver.evaluate(SCROLL_TO_FIRST), 'the scroll to the first message', SCROLL_MS);
  const tenth = Math.max(1, Math.floor(scroll.pages.length / 10));
  console.log(
    `          scrolled to the first message in ${(scroll.ms / 1000).toFixed(1)} s, ${scroll.pages.length} pages:` +
      ` the first tenth ${average(scroll.pages.slice(0, tenth)).toFixed(0)} ms each, the last ${average(scroll.pages.slice(-tenth)).toFixed(0)} ms`,
  );
  const scrolled = await receiver.memory();
  console.log(`scrolled  ${mb(scrolled.kb)} MB (${scrolled.processes} processes, ${scrolled.nodes} DOM nodes): the receiver at the first message`);
  console.log(`goal: each loaded figure within 100 MB of rest: sent +${mb(sent.kb - rest.kb)} MB, scrolled +${mb(scrolled.kb - rest.kb)} MB`);
} finally {
  for (const program of started.reverse()) await program.stop().catch(() => {});
  await server.stop();
}
