// What the screens keep in the real Qt program: the same screens as
// `screens_memory_bench.js` (dialogs, the group's info, the emoji picker, the
// accounts menu, stories, the forward dialog) and those of pictures: a peer
// (a test host) sends the chat pictures, videos and stickers, as received
// attachments need no file the user chose, and the picture viewer, the chat's
// shared media and the sticker picker open over them. Each is opened and
// closed through the program's own page as a user would, with the whole
// program's memory (the `lumbrio` process and its web engine's, PSS, each
// figure the median of several readings after a collection and a
// memory-pressure signal) at rest, after each screen once and after more
// rounds of each. Beside the Chromium figures of `screens_memory_bench.js`.
// Run by `bench_qt_screens_memory` on a private display (`tools/with_display.sh`):
//   LUMBRIO_PROGRAM=… LUMBRIO_TEST_SERVER=… LUMBRIO_HEADLESS=… tools/with_display.sh node bench/web/screens_memory_qt_bench.js [rounds, default 10] [screen,…]
// Named screens (e.g. "emoji picker,settings") run alone in this fresh program,
// without the pass of every screen once: each one's own growth against rest.
// Without a GPU the engine draws through Mesa's llvmpipe, whose rasterizer
// threads (one a core) keep much of what a screen's drawing allocated; the
// line "drawn by" says how many there were, and a run with LP_NUM_THREADS=0
// in its environment shows the page's own share. The total's mapped-file
// part can move with the other programs that map the same libraries (by
// up to 140 MB between two readings on a shared machine, the "heaps" by a
// few): "heaps", the processes' anonymous memory, is the steadier figure.
import { readdirSync, readFileSync } from 'node:fs';
import { startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { startPeer } from '../../apps/desktop/web/tests/browser/peer.js';
import { png } from '../../apps/desktop/web/tests/browser/pictures.js';
import { kindsLine } from './process_memory.js';
import { START_MS, register, sleep, startProgram, until } from './program_page.js';

const ROUNDS = Number(process.argv[2] ?? 10);
const ONLY = process.argv[3] ? process.argv[3].split(',').map((name) => name.trim()) : null;
// Photo-sized pictures (about 7 MB each decoded), a few stickers and short videos from the peer.
const PICTURES = 24;
const STICKERS = 12;
const VIDEOS = 2;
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

// Runs in the program's page: a short VP8 video of changing colours, as bytes.
const RECORD_VIDEO = `(async () => {
  const canvas = document.createElement('canvas');
  canvas.width = 320;
  canvas.height = 240;
  const g = canvas.getContext('2d');
  const recorder = new MediaRecorder(canvas.captureStream(25), { mimeType: 'video/webm;codecs=vp8' });
  const parts = [];
  recorder.ondataavailable = (e) => parts.push(e.data);
  const done = new Promise((resolve) => (recorder.onstop = resolve));
  recorder.start();
  for (let i = 0; i < 20; i++) {
    g.fillStyle = 'hsl(' + i * 18 + ', 70%, 50%)';
    g.fillRect(0, 0, 320, 240);
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  recorder.stop();
  await done;
  return [...new Uint8Array(await new Blob(parts).arrayBuffer())];
})()`;

const server = await startTestServer();
const program = await startProgram('ekranlar');
const peer = await startPeer();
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
  // The peer: a contact the user wrote to first, who answers with stickers, videos and pictures (the newest
  // rows, drawn as the chat opens).
  await peer.invoke('register', { name: 'Eda', serverUrl: server.address });
  const eda = (await peer.invoke('app_state', {})).userId;
  await call('open_conversation', { userId: eda, username: null });
  await call('send_message', { conv: eda, body: 'Fotoğrafları atar mısın?' });
  await until('the peer has the message', async () => (await peer.invoke('messages', { conv: me, before: null, limit: 1, ch: null })).length > 0, START_MS);
  // The library's sticker ids, wherever the added one went (a pack, the favourites).
  const stickerIds = (library) => new Set([...library.packs.flatMap((p) => p.items.map((item) => item.id)), ...library.favorites]);
  let had = new Set();
  for (let i = 0; i < STICKERS; i++) {
    const library = await peer.invokeRaw('sticker_add', png(512, 512, [(i * 61) % 256, 200, 90], [30, 30, (i * 29) % 256]), { 'x-target': 'fav', 'x-name': `cikartma-${i + 1}.png` });
    const ids = stickerIds(library);
    const added = [...ids].find((id) => !had.has(id));
    had = ids;
    if (added) await peer.invoke('sticker_send', { conv: me, id: added, ch: null });
    else console.log(`sticker ${i + 1}: not in the library's answer: ${JSON.stringify(library).slice(0, 300)}`);
  }
  const video = await program.evaluate(RECORD_VIDEO).catch(() => null);
  for (let i = 0; video && i < VIDEOS; i++) await peer.invokeRaw('send_file_bytes', new Uint8Array(video), { 'x-conv': me, 'x-name': `film-${i + 1}.webm` });
  for (let i = 0; i < PICTURES; i++)
    await peer.invokeRaw('send_file_bytes', png(1600, 1200, [(i * 37) % 256, 90, 160], [200, (i * 53) % 256, 40]), { 'x-conv': me, 'x-name': `foto-${i + 1}.png` });
  const sent = PICTURES + (video ? VIDEOS : 0) + STICKERS;
  console.log(`sent by the peer: ${PICTURES} pictures, ${video ? VIDEOS : 0} videos, ${STICKERS} stickers`);
  const files = async () => (await call('messages', { conv: eda, before: null, limit: 100, ch: null })).filter((m) => m.file);
  await until('the attachments received', async () => (await files()).length >= sent, 5 * 60_000);
  // Those not fetched on their own, fetched as the user's "İndir" would.
  for (const m of await files()) if (!m.file.local) await call('download_file', { id: m.id }).catch(() => {});
  const received = await until('the attachments downloaded', async () => {
    const now = await files();
    return now.every((m) => m.file.local) && now;
  }, 5 * 60_000);
  // The stickers into the user's own library, for the sticker picker to show.
  for (const m of received.filter((r) => r.file.sticker)) await call('sticker_save_from_message', { id: m.id, target: 'fav' });
  console.log(`${received.length} attachments received (${PICTURES} pictures, ${video ? VIDEOS : 0} videos, ${received.filter((r) => r.file.sticker).length} stickers)`);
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
    // Each opening shows another of the peer's pictures at full size, so the viewer and the decoder see them all.
    'picture viewer': inChat(eda, {
      open: async () => {
        await step('a picture drawn', present('.message-list .att-full img'));
        await step('the picture', `(() => {
          const all = [...document.querySelectorAll('.message-list .att-full')];
          all[(window.benchViewed = ((window.benchViewed ?? -1) + 1) % all.length)].click();
          return true;
        })()`);
        await step('the viewer drawn', `document.querySelector('.viewer .viewer-picture')?.complete === true`);
      },
      close: escape('.viewer'),
    }),
    'shared media': inChat(eda, {
      open: async () => {
        await step('the header', click('.header-title'));
        await step('the tiles drawn', `(() => {
          const tiles = [...document.querySelectorAll('.overlay .media-tile img')];
          return tiles.length > 0 && tiles.every((t) => t.complete);
        })()`);
      },
      close: escape('.overlay'),
    }),
    'sticker picker': inChat(eda, {
      open: async () => {
        await clicked('.emoji-button', null, '.picker').open();
        await step('the stickers', click('.picker [role="tab"]', 'Çıkartma'));
        await step('the stickers drawn', `(() => {
          const cells = [...document.querySelectorAll('.picker .sticker-cell img')];
          return cells.length > 0 && cells.every((c) => c.complete);
        })()`);
      },
      close: escape('.picker'),
    }),
    'add person': { open: async () => (await step('Ctrl N', key('n', true)), await step('new chat', present('.overlay'))), close: escape('.overlay') },
  };

  // The program's memory (after a collection) with the page's own share: its JavaScript heap.
  const measure = async () => ({ ...(await program.memory()), heap: (await program.heapUsed()) / 2 ** 20 });
  const mb = (kb) => (kb / 1024).toFixed(0);
  const signed = (kb) => `${kb >= 0 ? '+' : ''}${(kb / 1024).toFixed(1)}`;
  // Which processes grew: the back end with the engine's browser side, its renderer, its helpers.
  const kindsDelta = (a, b) =>
    Object.keys(b.byKind)
      .map((kind) => {
        const d = (b.byKind[kind] - (a.byKind[kind] ?? 0)) / 1024;
        return `${kind.replace('QtWebEngineProcess:', '')} ${d >= 0 ? '+' : ''}${d.toFixed(1)}`;
      })
      .join(', ');
  const line = (label, a, b) =>
    console.log(`${label.padEnd(28)} ${mb(b.kb)} MB (${b.kb >= a.kb ? '+' : ''}${((b.kb - a.kb) / 1024).toFixed(1)} MB), page heap ${b.heap.toFixed(1)} MB (${b.heap >= a.heap ? '+' : ''}${(b.heap - a.heap).toFixed(1)}), ${b.nodes} nodes, ${b.urls} object URLs; readings ${b.spread.map(mb).join('–')} MB; by process ${kindsDelta(a, b)}; heaps ${signed(b.anon - a.anon)}, shared ${signed(b.shmem - a.shmem)}`);
  // Rest is the peer's chat open with its pictures drawn, as at the end (the last screens open over it):
  // what its rows draw is then no growth of a screen.
  await openChat(eda);
  await step('the chat pictures drawn', `[...document.querySelectorAll('.message-list .att-full img')].some((i) => i.complete)`);
  // The program gives back some of what its start took over its first seconds: rest is the lower of two readings.
  const first = await measure();
  const second = await measure();
  const rest = second.kb <= first.kb ? second : first;
  const threads = readdirSync(`/proc/${program.pid}/task`).map((t) => {
    try {
      return readFileSync(`/proc/${program.pid}/task/${t}/comm`, 'utf8').trim();
    } catch {
      return '';
    }
  });
  const rasterizers = threads.filter((name) => name.startsWith('llvmpipe-')).length;
  console.log(`drawn by: ${rasterizers ? `llvmpipe, ${rasterizers} rasterizer threads` : 'no llvmpipe rasterizer threads'} (LP_NUM_THREADS=${process.env.LP_NUM_THREADS ?? 'unset'})`);
  console.log(`at rest: ${mb(rest.kb)} MB (readings ${rest.spread.map(mb).join('–')} MB), page heap ${rest.heap.toFixed(1)} MB, ${rest.nodes} nodes, ${rest.urls} object URLs; by process (MB): ${kindsLine(rest.byKind)}; heaps ${mb(rest.anon)}, shared ${mb(rest.shmem)}`);
  const unknown = (ONLY ?? []).filter((name) => !(name in screens));
  if (unknown.length) throw new Error(`no such screen: ${unknown.join(', ')} (known: ${Object.keys(screens).join(', ')})`);
  const chosen = Object.entries(screens).filter(([name]) => !ONLY || ONLY.includes(name));
  let before = rest;
  if (!ONLY) {
    for (const [, screen] of chosen) {
      await screen.open();
      await screen.close();
    }
    const warm = await measure();
    line('each screen once', rest, warm);
    console.log(`          by process (MB): ${kindsLine(warm.byKind)}`);
    before = warm;
  }
  for (const [name, screen] of chosen) {
    for (let i = 0; i < ROUNDS; i++) {
      await screen.open();
      await screen.close();
    }
    const now = await measure();
    line(`${name} ×${ROUNDS}`, before, now);
    before = now;
  }
  await openChat(eda);
  const last = await measure();
  line('all, peer chat open again', before, last);
  before = last;
  line('all, against rest', rest, before);
  console.log(`          by process (MB): ${kindsLine(before.byKind)}`);
  // The engine and the back end give back some of what they freed only after a while.
  await sleep(30_000);
  const later = await measure();
  line('all, 30 s later, against rest', rest, later);
  console.log(`          by process (MB): ${kindsLine(later.byKind)}`);
  console.log(`(${me}: the whole program, PSS; goal: within 50 MB of rest after every screen was closed)`);
} finally {
  await peer.stop();
  await program.stop();
  await server.stop();
}
