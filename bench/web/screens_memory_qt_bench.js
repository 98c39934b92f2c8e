// What the screens keep in the real Qt program: the same screens as
// `screens_memory_bench.js` (dialogs, the group's info, the emoji picker, the
// accounts menu, stories, the forward dialog; no pictures: the program sends only
// files the user chose), opened and closed through
// the program's own page as a user would, with the whole program's memory
// (the `lumbrio` process and its web engine's, PSS after a garbage
// collection) at rest, after each screen once and after more rounds of
// each. Beside the Chromium figures of `screens_memory_bench.js`.
// Run by `bench_qt_screens_memory` on a private display (`tools/with_display.sh`):
//   LUMBRIO_PROGRAM=… LUMBRIO_TEST_SERVER=… tools/with_display.sh node bench/web/screens_memory_qt_bench.js [rounds, default 3]
import { startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { kindsLine } from './process_memory.js';
import { START_MS, register, startProgram, until } from './program_page.js';

const ROUNDS = Number(process.argv[2] ?? 3);
const STEP_MS = 20_000;

// In the page: clicks the first element of `selector` whose text, title or
// label is `text` (any when null); false when there is none.
const click = (selector, text = null) => `(() => {
  const want = ${JSON.stringify(text)};
  const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) =>
    want === null || e.textContent.trim() === want || e.title === want || e.getAttribute('aria-label') === want);
  if (!el) return false;
  el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
  return true;
})()`;
const contextMenu = (selector) => `(() => {
  const el = [...document.querySelectorAll(${JSON.stringify(selector)})].at(-1);
  if (!el) return false;
  const at = el.getBoundingClientRect();
  el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: at.left + 20, clientY: at.top + 10 }));
  return true;
})()`;
const key = (name, ctrl = false) => `((document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key: ${JSON.stringify(name)}, ctrlKey: ${ctrl}, bubbles: true, cancelable: true })), true)`;
const present = (selector) => `!!document.querySelector(${JSON.stringify(selector)})`;
const absent = (selector) => `!document.querySelector(${JSON.stringify(selector)})`;

const server = await startTestServer();
const program = await startProgram('ekranlar');
// A command beside the page's own; its error text, when it fails, says what failed.
const call = async (command, args) => {
  const answer = await program.evaluate(`window.benchCall(${JSON.stringify(command)}, ${JSON.stringify(args)}).then((value) => ({ value }), (error) => ({ error: String(error) }))`);
  if ('error' in answer) throw new Error(`${command}: ${answer.error}`);
  return answer.value;
};
const step = async (what, expression) => {
  if (!(await within(until(what, () => program.evaluate(expression), STEP_MS), what, STEP_MS + 1000))) throw new Error(`${what}: no`);
};
try {
  const me = await register(program, 'Deniz', server.address);
  const group = await call('create_group', { name: 'Grup', members: ['Q0000000001Z'] });
  for (let i = 0; i < 40; i++) await call('send_message', { conv: group.userId, body: `Mesaj ${i + 1}` });
  await call('open_conversation', { userId: 'Q0000000002Z' });
  await call('send_message', { conv: 'Q0000000002Z', body: 'Merhaba' });
  // Shared with nobody when no contact answered yet: the viewer is then left out.
  const story = await call('post_story_text', { text: 'Merhaba', bg: '#7c6cff' }).then(() => true, () => false);
  await program.reload();
  await until('the shell', () => program.evaluate(present('.shell')), START_MS);

  const openChat = async (conv) => {
    await step(`opening ${conv}`, click(`.chat-row[data-conv="${conv}"]`));
    await step(`${conv} drawn`, present('.message-list .bubble-row'));
  };
  const escape = (gone) => async () => {
    await step('pressing Escape', key('Escape'));
    await step(`${gone} closed`, absent(gone));
  };
  const clicked = (selector, text, shown) => ({
    open: async () => {
      await step(`pressing ${text ?? selector}`, click(selector, text));
      await step(`${shown} shown`, present(shown));
    },
    close: escape(shown),
  });
  const inChat = (conv, screen) => ({
    open: async () => {
      await openChat(conv);
      await screen.open();
    },
    close: screen.close,
  });
  const screens = {
    settings: {
      open: async () => {
        await clicked('.accounts-button', null, '.accounts-popup').open();
        await step('settings', click('[role="menuitem"], button', 'Profil ve ayarlar'));
        await step('settings shown', present('.overlay'));
      },
      close: escape('.overlay'),
    },
    'accounts menu': clicked('.accounts-button', null, '.accounts-popup'),
    'group info': inChat(group.userId, {
      open: async () => {
        await step('the header', click('.header-title'));
        await step('group info', present('.overlay'));
      },
      close: escape('.overlay'),
    }),
    'emoji picker': inChat(group.userId, clicked('.emoji-button', null, '.picker')),
    'safety number': inChat('Q0000000002Z', {
      open: async () => {
        await step('the menu', click('button', 'Diğer'));
        await step('safety number', click('[role="menuitem"]', 'Güvenlik numarası'));
        await step('safety shown', present('.overlay'));
      },
      close: escape('.overlay'),
    }),
    'message menu + forward': inChat(group.userId, {
      open: async () => {
        await step('the message menu', contextMenu('.message-list .bubble-row'));
        await step('forward', click('[role="menuitem"]', 'İlet…'));
        await step('the forward dialog', present('.forward-row'));
      },
      close: escape('.forward-row'),
    }),
    'text story': {
      open: async () => {
        await step('add a story', click('.story-add'));
        await step('a text story', click('[role="menuitem"], button', 'Yazı'));
        await step('the text story', present('.overlay'));
      },
      close: escape('.overlay'),
    },
    ...(story ? { 'story viewer': clicked('.story-own .story-cell', null, '.story-viewer') } : {}),
    'new group': clicked('.sidebar-head button', 'Yeni grup', '.overlay'),
    'add person': { open: async () => (await step('Ctrl N', key('n', true)), await step('new chat', present('.overlay'))), close: escape('.overlay') },
  };

  // The program's memory (after a collection) with the page's own share: its JavaScript heap.
  const measure = async () => ({ ...(await program.memory()), heap: (await program.heapUsed()) / 2 ** 20 });
  const mb = (kb) => (kb / 1024).toFixed(0);
  const line = (label, a, b) =>
    console.log(`${label.padEnd(28)} ${mb(b.kb)} MB (${b.kb >= a.kb ? '+' : ''}${((b.kb - a.kb) / 1024).toFixed(1)} MB), page heap ${b.heap.toFixed(1)} MB (${b.heap >= a.heap ? '+' : ''}${(b.heap - a.heap).toFixed(1)}), ${b.nodes} nodes`);
  // The program gives back some of what its start took over its first seconds: rest is the lower of two readings.
  const first = await measure();
  const second = await measure();
  const rest = second.kb <= first.kb ? second : first;
  console.log(`at rest: ${mb(rest.kb)} MB, page heap ${rest.heap.toFixed(1)} MB, ${rest.nodes} nodes; by process (MB): ${kindsLine(rest.byKind)}`);
  for (const [name, screen] of Object.entries(screens)) {
    await screen.open();
    await screen.close();
  }
  const warm = await measure();
  line('each screen once', rest, warm);
  console.log(`          by process (MB): ${kindsLine(warm.byKind)}`);
  let before = warm;
  for (const [name, screen] of Object.entries(screens)) {
    for (let i = 0; i < ROUNDS; i++) {
      await screen.open();
      await screen.close();
    }
    const now = await measure();
    line(`${name} ×${ROUNDS}`, before, now);
    before = now;
  }
  line('all, against rest', rest, before);
  console.log(`          by process (MB): ${kindsLine(before.byKind)}`);
  console.log(`(${me}: the whole program, PSS; goal: within 50 MB of rest after every screen was closed)`);
} finally {
  await program.stop();
  await server.stop();
}
