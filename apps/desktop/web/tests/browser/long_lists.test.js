// Lists that must not grow with the user's data, against the real back end:
// 2,000 chats and a chat of 10,000 messages, made through the back end's own
// commands (chats opened and written to; notes to oneself). Scrolled to its
// first message and back, the chat holds a screenful of rows; the forward
// dialog draws a few dozen of the 2,000 chats and asks for as few pictures.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openApp, recordCommands, startBrowser, startHost, startTestServer, within } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'long-lists');
const CHATS = 2000;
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
      async ([own, chats, messages]) => {
        const { api } = window.lumbrioTest;
        const inBatches = async (count, one) => {
          for (let from = 0; from < count; from += 250) {
            await Promise.all(Array.from({ length: Math.min(250, count - from) }, (_, i) => one(from + i)));
          }
        };
        // Ids nobody holds: each chat ends with a message that cannot go out, which still makes it a chat.
        const idOf = (i) => 'Q' + String(i).padStart(10, '0') + 'Z';
        await inBatches(chats, async (i) => {
          await api.openConversation(idOf(i), null);
          await api.sendMessage(idOf(i), `Sohbet ${i}`, null, null, null, null);
        });
        // Many share a millisecond: older pages must still bring every one.
        await inBatches(messages, (i) => api.sendMessage(own, `Not ${i + 1}`, null, null, null, null));
      },
      [me.userId, CHATS, MESSAGES],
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

test('the forward dialog over 2,000 chats draws fewer than 100 rows and asks for fewer than 100 pictures', async () => {
  const pictures = () => commands.filter((c) => c.cmd === 'avatar_data').length;
  const asked = pictures();
  const row = page.locator('.message-list .bubble-row').filter({ hasText: await newestBody() });
  await row.click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'İlet…', exact: true }).click();
  await page.locator('.forward-row').first().waitFor();
  const drawn = [await page.locator('.forward-row').count()];
  // All the way down the list: still a window of rows.
  await page.locator('.forward-list').evaluate(async (el) => {
    for (let i = 0; i < 40; i++) {
      el.scrollTop += el.clientHeight;
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
  });
  drawn.push(await page.locator('.forward-row').count());
  assert.ok(Math.max(...drawn) < 100, drawn.join(', '));
  assert.ok(pictures() - asked < 100);
  await shot('forward-dialog');
  await page.keyboard.press('Escape');
});
