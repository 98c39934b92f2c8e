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
//             message (with the time that took and what its pages cost),
//             against the receiver's own rest.
// Each figure but `during` is the median of several readings (`memory()`).
// Run by `bench_memory` on a private display (`tools/with_display.sh`):
//   LUMBRIO_PROGRAM=… LUMBRIO_TEST_SERVER=… tools/with_display.sh node bench/web/memory_bench.js [count]
import { startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { kindsLine, pssOf } from './process_memory.js';
import { SEND_MS, START_MS, register, sleep, startProgram, until } from './program_page.js';

const MESSAGES = Number(process.argv[2]) || 10000;
const SCROLL_MS = 10 * 60_000;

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

  const spread = (m) => `readings ${m.spread.map(mb).join('–')} MB`;
  const rest = await sender.memory();
  console.log(`rest      ${mb(rest.kb)} MB (${rest.processes} processes, ${rest.nodes} DOM nodes; ${spread(rest)}): the sender with one account`);
  console.log(`          by process (MB): ${kindsLine(rest.byKind)}`);
  const receiverRest = await receiver.memory();
  console.log(`rest      ${mb(receiverRest.kb)} MB (${spread(receiverRest)}): the receiver with one account`);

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
  console.log(`sent      ${mb(sent.kb)} MB (${sent.processes} processes, ${sent.nodes} DOM nodes; ${spread(sent)}): the sender after writing them`);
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
  console.log(`scrolled  ${mb(scrolled.kb)} MB (${scrolled.processes} processes, ${scrolled.nodes} DOM nodes; ${spread(scrolled)}): the receiver at the first message`);
  console.log(`          by process (MB): ${kindsLine(scrolled.byKind)}`);
  console.log(`goal: each loaded figure within 100 MB of its program's rest: sent +${mb(sent.kb - rest.kb)} MB, scrolled +${mb(scrolled.kb - receiverRest.kb)} MB`);
} finally {
  for (const program of started.reverse()) await program.stop().catch(() => {});
  await server.stop();
}
