// Lists that must not grow with the user's data, against the real back end:
// 2,000 chats and a chat of 10,000 messages, made through the back end's own
// commands (chats opened and written to, groups given a photo; notes to
// oneself). Scrolled to its first message and back, the chat holds a
// screenful of rows; the forward dialog draws a few dozen of the 2,000 chats
// and asks for the pictures of those alone.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openApp, recordCommands, startBrowser, startHost, startTestServer, within } from './harness.js';
import { gif } from './pictures.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'long-lists');
const CHATS = 2000;
// The oldest chats are groups with a photo each, below the chat list's first screen, so
// none of their pictures is fetched before the forward dialog shows them.
const PICTURED = 500;
const MESSAGES = 10000;
const FILL_MS = 240_000;
const SCROLL_MS = 120_000;

let server;
let host;
let browser;
let page;
let me;
let commands = [];

const shot = (stage) => page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });
const rowCount = () => page.evaluate(() => document.querySelectorAll('.message-list [data-id]').length);

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await startTestServer();
  [host, browser] = await Promise.all([startHost(), startBrowser()]);
  page = await openApp(browser, host.url);
  await page.setViewportSize({ width: 1100, height: 720 });
  commands = recordCommands(page);
  await page.evaluate(() => localStorage.setItem('dil', 'tr'));
  await page.evaluate((address) => window.lumbrioTest.api.register('Deniz', address), server.address);
  me = await page.evaluate(() => window.lumbrioTest.api.appState());
  // Many commands at once, a few hundred in flight at a time.
  await within(
    page.evaluate(
      async ([own, chats, pictured, messages, photo]) => {
        const { api } = window.lumbrioTest;
        const inBatches = async (count, one) => {
          for (let from = 0; from < count; from += 250) {
            await Promise.all(Array.from({ length: Math.min(250, count - from) }, (_, i) => one(from + i)));
          }
        };
        // Ids nobody holds: each chat ends with a message that cannot go out, which still makes it a chat.
        const idOf = (i) => 'Q' + String(i).padStart(10, '0') + 'Z';
        // A GIF photo is stored as it comes, with no scaling: the cheapest photo there is.
        const bytes = new Uint8Array(photo);
        await inBatches(pictured, async (i) => {
          const group = await api.createGroup(`Grup ${i}`, [idOf(i)]);
          await api.setAvatarBytes(bytes, group.userId);
        });
        await inBatches(chats - pictured, async (i) => {
          await api.openConversation(idOf(i), null);
          await api.sendMessage(idOf(i), `Sohbet ${i}`, null, null, null, null);
        });
        // Many share a millisecond: older pages must still bring every one.
        await inBatches(messages, (i) => api.sendMessage(own, `Not ${i + 1}`, null, null, null, null));
      },
      [me.userId, CHATS, PICTURED, MESSAGES, [...gif(8, 8, [40, 120, 200])]],
    ),
    'filling the chats and the notes',
    FILL_MS,
  );
  await page.reload();
  await page.locator('.shell').waitFor();
});

after(async () => {
  await browser?.close();
  await host?.stop();
  await server?.stop();
});

// The body of the newest loaded message of the open chat.
const newestBody = () => page.evaluate(() => {
  const { mainStore } = window.lumbrioTest;
  return mainStore.get().msgs.get(mainStore.get().active).at(-1).body;
});

test('scrolled to its first message and back, a chat of 10,000 holds a screenful of rows', async () => {
  await page.locator(`.chat-row[data-conv="${me.userId}"]`).click();
  await page.waitForFunction(() => window.lumbrioTest.mainStore.get().msgs.get(window.lumbrioTest.mainStore.get().active)?.length > 0);
  const last = await newestBody();
  await page.locator('.message-list .bubble-row').filter({ hasText: last }).waitFor();
  // Up to the top again and again, one older page at a time, until the first message is drawn.
  const seen = await within(
    page.evaluate(async () => {
      const { mainStore } = window.lumbrioTest;
      const conv = mainStore.get().active;
      const list = document.querySelector('.message-list');
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const atFirst = () => mainStore.get().hasMore.get(conv) === false && list.querySelector('[data-id]')?.dataset.id === mainStore.get().msgs.get(conv)[0].id;
      const start = performance.now();
      const pages = [];
      let most = 0;
      let since = start;
      let loaded = mainStore.get().msgs.get(conv).length;
      while (!atFirst()) {
        list.scrollTop = 0;
        await frame();
        most = Math.max(most, list.querySelectorAll('[data-id]').length);
        if (mainStore.get().msgs.get(conv).length !== loaded) {
          loaded = mainStore.get().msgs.get(conv).length;
          pages.push(performance.now() - since);
          since = performance.now();
        }
      }
      const tenth = Math.max(1, Math.floor(pages.length / 10));
      const mean = (xs) => Math.round(xs.reduce((a, b) => a + b, 0) / xs.length);
      return { most, ms: Math.round(performance.now() - start), loaded, pages: pages.length, firstPages: mean(pages.slice(0, tenth)), lastPages: mean(pages.slice(-tenth)) };
    }),
    'scrolling to the first message',
    SCROLL_MS,
  );
  console.log(`# ${seen.loaded} messages scrolled in ${seen.ms} ms, ${seen.pages} pages (first tenth ${seen.firstPages} ms each, last ${seen.lastPages} ms), at most ${seen.most} rows drawn`);
  assert.equal(seen.loaded, MESSAGES);
  assert.ok(seen.most < 1500, JSON.stringify(seen));
  await shot('first-message');
  await page.locator('.message-list').evaluate((el) => (el.scrollTop = el.scrollHeight));
  await page.locator('.message-list .bubble-row').filter({ hasText: last }).waitFor();
  assert.ok((await rowCount()) < 1500);
  await shot('back-at-newest');
});

test('the forward dialog over 2,000 chats draws fewer than 100 rows and asks for the pictures of those alone', async () => {
  const pictures = () => commands.filter((c) => c.cmd === 'avatar_data').length;
  const asked = pictures();
  // Once every drawn row that has a photo shows it, what the dialog asks for has been asked; resolves to their count.
  const photosShown = () =>
    within(
      page.evaluate(async () => {
        const { mainStore } = window.lumbrioTest;
        const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
        for (;;) {
          await frame();
          const rows = [...document.querySelectorAll('.forward-row')].filter((row) => mainStore.get().convs.get(row.dataset.conv)?.avatarVer);
          if (rows.every((row) => row.querySelector('.avatar img'))) return rows.length;
        }
      }),
      'the pictures of the drawn rows',
    );
  const row = page.locator('.message-list .bubble-row').filter({ hasText: await newestBody() });
  await row.click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'İlet…', exact: true }).click();
  await page.locator('.forward-row').first().waitFor();
  const list = page.locator('.forward-list');
  // The groups at the end: the rows in view there ask for their photos, and only they.
  await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await page.locator('.forward-row').filter({ hasText: 'Grup' }).first().waitFor();
  const shown = await photosShown();
  const fetched = pictures() - asked;
  assert.ok(shown > 0 && fetched >= shown && fetched < 100, `${shown} rows with a photo drawn, ${fetched} pictures asked`);
  // From the top all the way down in 40 steps, one a frame: still a window of rows.
  const drawn = await list.evaluate(async (el) => {
    const step = Math.ceil((el.scrollHeight - el.clientHeight) / 40);
    let most = 0;
    for (let i = 0; i <= 40; i++) {
      el.scrollTop = i * step;
      await new Promise((resolve) => requestAnimationFrame(resolve));
      most = Math.max(most, el.querySelectorAll('.forward-row').length);
    }
    return most;
  });
  console.log(`# forward dialog: at most ${drawn} rows drawn; ${shown} rows with a photo in view at the end, ${fetched} pictures asked`);
  assert.ok(drawn < 100, `${drawn} rows drawn`);
  await shot('forward-dialog');
  await page.keyboard.press('Escape');
});
