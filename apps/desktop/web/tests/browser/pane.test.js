// The chat pane against a real peer: a second host driven from Node sends a
// long history through the test server; the page pages it, jumps in it,
// and sends, retries and edits through the composer. One server, host, peer and browser for the file.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { EN } from '../../src/i18n/en/index.js';
import { openApp, recordCommands, startBrowser, startHost, startTestServer } from './harness.js';
import { startPeer } from './peer.js';

const HISTORY = 150;
const PAGE = 60;

let server;
let host;
let peer;
let browser;
let page;
let me;
let peerId;
// Every command the page sent, in order, across reloads.
let commands = [];

before(async () => {
  server = await startTestServer();
  [host, peer, browser] = await Promise.all([startHost(), startPeer(), startBrowser()]);
  page = await openApp(browser, host.url);
  commands = recordCommands(page);
  await page.evaluate(() => localStorage.setItem('dil', 'tr'));
  await page.evaluate((address) => window.lumbrioTest.api.register('Deniz', address), server.address);
  me = await page.evaluate(() => window.lumbrioTest.api.appState());
  await peer.invoke('register', { name: 'Eda', serverUrl: server.address });
  peerId = (await peer.invoke('app_state')).userId;
  await peer.invoke('open_conversation', { userId: me.userId, username: null });
  for (let i = 1; i <= HISTORY; i++) await peerSends(`Mesaj ${i}`);
});

after(async () => {
  await browser?.close();
  await Promise.all([host?.stop(), peer?.stop()]);
  await server?.stop();
});

function peerSends(body) {
  return peer.invoke('send_message', { conv: me.userId, body, replyTo: null, story: null, ch: null, x: null });
}

const list = () => page.locator('.message-list');
const rows = () => page.locator('.message-list [data-id]');
const rowWith = (text) => page.locator('.message-list .bubble-row').filter({ has: page.getByText(text, { exact: true }) });
const store = (fn, arg) => page.evaluate(fn, arg);
// Types into the composer field (found by its placeholder) and sends with Enter.
async function write(text, placeholder = 'Mesaj yaz') {
  const field = page.getByPlaceholder(placeholder, { exact: true });
  await field.fill(text);
  await field.press('Enter');
}

// Once a later command of the page has answered, every earlier one has been sent.
async function settled() {
  await store(() => window.lumbrioTest.api.appState());
}
const sentOf = (cmd) => commands.filter((c) => c.cmd === cmd);

const loadedCount = () => store((conv) => window.lumbrioTest.mainStore.get().msgs.get(conv)?.length ?? 0, peerId);
const waitLoaded = (n) => page.waitForFunction(([conv, count]) => window.lumbrioTest.mainStore.get().msgs.get(conv)?.length === count, [peerId, n]);
const nextFrames = () => list().evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// A fresh page with the peer's chat open on its newest page.
async function openChat() {
  await page.reload();
  await page.locator('.shell').waitFor();
  await page.waitForFunction((conv) => window.lumbrioTest.mainStore.get().convs.has(conv), peerId);
  await page.locator(`.chat-row[data-conv="${peerId}"]`).click();
  await waitLoaded(PAGE);
  await rowWith(`Mesaj ${HISTORY}`).first().waitFor();
}

const distanceFromBottom = () => list().evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);
// Where the row of `text` sits inside the list's box, after scrolling the list to `top` when given.
const offsetOf = (text, top = null) =>
  list().evaluate(
    (el, [text, top]) => {
      if (top !== null) el.scrollTop = top;
      const row = [...el.querySelectorAll('.bubble-row')].find((r) => r.querySelector('.text')?.textContent === text);
      return row.getBoundingClientRect().top - el.getBoundingClientRect().top;
    },
    [text, top],
  );
const inView = (text) =>
  rowWith(text).evaluate((row) => {
    const box = row.closest('.message-list').getBoundingClientRect();
    const r = row.getBoundingClientRect();
    return r.top >= box.top && r.bottom <= box.bottom;
  });
// Scrolls the list to its end, where the newest rows are drawn, and gives the row of `text`.
async function newest(text) {
  await list().evaluate((el) => (el.scrollTop = el.scrollHeight));
  await rowWith(text).waitFor();
  return rowWith(text);
}
const idOf = (body, conv = peerId) =>
  store(
    ([c, b]) => window.lumbrioTest.mainStore.get().msgs.get(c)?.find((m) => m.body === b)?.id ?? null,
    [conv, body],
  );

test('scrolling up loads one older page at a time and keeps the view in place', async () => {
  await openChat();
  assert.ok((await distanceFromBottom()) <= 1, 'an opened chat starts at the bottom');
  // An older page goes in front once the view comes within two view heights of the top.
  const reach = await list().evaluate((el) => 2 * el.clientHeight);
  for (const [before, loaded] of [
    [PAGE, 2 * PAGE],
    [2 * PAGE, HISTORY],
  ]) {
    const asked = sentOf('messages').length;
    // Just short of that: nothing more is loaded yet; the row at the view's
    // top is where the view moves from.
    await list().evaluate((el, top) => (el.scrollTop = top), reach + 40);
    await nextFrames();
    assert.equal(await loadedCount(), before, `nothing loaded short of ${reach} px`);
    const anchor = await list().evaluate((el) => {
      const top = el.getBoundingClientRect().top;
      return [...el.querySelectorAll('.bubble-row')].find((r) => r.getBoundingClientRect().bottom > top).querySelector('.text').textContent;
    });
    // The list may have moved itself a little as the rows drawn there were measured: from where it is.
    const from = await list().evaluate((el) => el.scrollTop);
    const place = (await offsetOf(anchor)) + from - (reach - 40);
    await list().evaluate((el, top) => (el.scrollTop = top), reach - 40);
    await waitLoaded(loaded);
    await settled();
    await nextFrames();
    // One page in front, and at most the next one asked for ahead of it; none asked twice.
    assert.equal(await loadedCount(), loaded, `one page for ${loaded}`);
    const asks = sentOf('messages').slice(asked).map((c) => c.args.before);
    assert.ok(asks.length <= 2 && new Set(asks).size === asks.length, `${asks.join(', ')} asked for ${loaded}`);
    assert.ok(Math.abs((await offsetOf(anchor)) - place) <= 1, `${anchor} stays where it was`);
  }
  // The whole history is in: the top asks for nothing more.
  const asked = sentOf('messages').length;
  await list().evaluate((el) => (el.scrollTop = 0));
  await nextFrames();
  await settled();
  assert.equal(sentOf('messages').length, asked);
  assert.equal(await rows().first().getAttribute('data-id'), await idOf('Mesaj 1'));
  // Only what is around the view is drawn, whatever is loaded.
  assert.ok((await rows().count()) < PAGE, `${await rows().count()} rows drawn of ${await loadedCount()}`);
});

test("a message arriving while scrolled up leaves the view; the user's own goes to the bottom", async () => {
  await list().evaluate((el) => (el.scrollTop = 600));
  const top = await list().evaluate((el) => el.scrollTop);
  await peerSends('Yukarıdayken gelen');
  await page.waitForFunction((conv) => window.lumbrioTest.mainStore.get().msgs.get(conv).some((m) => m.body === 'Yukarıdayken gelen'), peerId);
  await nextFrames();
  assert.equal(await list().evaluate((el) => el.scrollTop), top);
  assert.ok((await distanceFromBottom()) > 80);

  await write('Benden bir mesaj');
  await rowWith('Benden bir mesaj').waitFor();
  await page.waitForFunction(() => {
    const el = document.querySelector('.message-list');
    return el.scrollHeight - el.scrollTop - el.clientHeight <= 1;
  });
  assert.equal(await inView('Benden bir mesaj'), true);
});

test('own statuses go clock, one tick, two ticks, read as the peer reads', async () => {
  // Each status the row shows, in order, as it is drawn.
  await page.evaluate(() => {
    window.statuses = [];
    new MutationObserver(() => {
      const row = [...document.querySelectorAll('.bubble-row.own')].find((r) => r.querySelector('.text')?.textContent === 'Durum');
      const shown = row?.querySelector('.status');
      const now = shown ? `${shown.className.replace('status ', '')} ${shown.textContent}` : null;
      if (now && window.statuses.at(-1) !== now) window.statuses.push(now);
    }).observe(document.querySelector('.message-list'), { subtree: true, childList: true, attributes: true, characterData: true });
  });
  const delivered = peer.nextEvent('message', (view) => view.body === 'Durum');
  await write('Durum');
  await delivered;
  await rowWith('Durum').locator('.status.delivered').waitFor();
  await peer.invoke('mark_read', { conv: me.userId });
  await rowWith('Durum').locator('.status.read').waitFor();
  assert.deepEqual(await page.evaluate(() => window.statuses), ['sending 🕓', 'sent ✓', 'delivered ✓✓', 'read ✓✓']);
});

test('a send to an unknown user ends failed; the retry button sends retry_message', async () => {
  const stranger = 'ZZZZ9999ZZZZ';
  // Set up as a chat opened by id would be (no screen does that yet).
  await store(async (id) => {
    const { api, mainStore } = window.lumbrioTest;
    mainStore.onContact(await api.openConversation(id, null));
    await mainStore.open(id);
  }, stranger);
  await write('Kimse almayacak');
  const failed = rowWith('Kimse almayacak').locator('button.status.failed');
  await failed.waitFor();
  const id = await idOf('Kimse almayacak', stranger);
  await failed.click();
  await settled();
  assert.deepEqual(sentOf('retry_message').at(-1)?.args, { id });
  // Still nobody to take it: offered again.
  await failed.waitFor();
});

test('the calendar enables today; "İlk mesaja git" highlights the first message', async () => {
  await openChat();
  // The day's separator leads the history: up to the top until the first
  // message is loaded (the list redraws its head while older pages come) and
  // the separator is drawn.
  await page.waitForFunction(
    (conv) => {
      document.querySelector('.message-list').scrollTop = 0;
      const first = window.lumbrioTest.mainStore.get().msgs.get(conv)?.some((m) => m.body === 'Mesaj 1');
      return first && !!document.querySelector('.day-separator');
    },
    peerId,
    { polling: 100 },
  );
  await page.locator('.day-separator').first().click();
  await page.getByRole('button', { name: 'İlk mesaja git', exact: true }).waitFor();
  const days = await page.locator('.calendar .day').evaluateAll((all) => all.filter((d) => !d.disabled).map((d) => d.className));
  // Every message is from today (yesterday too, when the run crossed midnight).
  assert.ok(days.includes('day today') && days.length <= 2, days.join(', '));
  await page.getByRole('button', { name: 'İlk mesaja git', exact: true }).click();
  await page.waitForFunction(() => window.lumbrioTest.mainStore.get().highlight !== null);
  assert.equal(await store(() => window.lumbrioTest.mainStore.get().highlight), await idOf('Mesaj 1'));
  await page.waitForFunction(() => {
    const lit = document.querySelector('.message-list .row.lit');
    const box = document.querySelector('.message-list').getBoundingClientRect();
    const r = lit?.getBoundingClientRect();
    return !!r && r.top >= box.top && r.bottom <= box.bottom;
  });
});

test('an in-chat hit loads the pages up to its message and highlights it', async () => {
  await openChat();
  await page.getByTitle('Sohbette ara (Ctrl+F)').click();
  await page.getByPlaceholder('Bu sohbette ara').fill('mesaj 42');
  const hit = page.locator('.chat-hit');
  await hit.locator('mark').filter({ hasText: 'Mesaj 42' }).waitFor();
  assert.equal(await hit.count(), 1);
  await hit.click();
  await page.waitForFunction(() => window.lumbrioTest.mainStore.get().highlight !== null);
  assert.equal(await store(() => window.lumbrioTest.mainStore.get().highlight), await idOf('Mesaj 42'));
  await page.waitForFunction(() => {
    const lit = document.querySelector('.message-list .row.lit');
    const box = document.querySelector('.message-list').getBoundingClientRect();
    const r = lit?.getBoundingClientRect();
    return !!r && r.top >= box.top && r.bottom <= box.bottom;
  });
});

test('an edit from the message menu reaches the peer as edited', async () => {
  await page.keyboard.press('Escape');
  // The last test's highlight holds the view until it ends.
  await page.waitForFunction(() => window.lumbrioTest.mainStore.get().highlight === null);
  const own = await newest('Benden bir mesaj');
  const id = await idOf('Benden bir mesaj');
  await own.locator('.bubble-menu').click();
  await page.getByRole('menuitem', { name: 'Düzenle', exact: true }).click();
  assert.equal(await store(() => window.lumbrioTest.mainStore.get().editing?.id), id);
  const reached = peer.nextEvent('msgupdate', (view) => view.id === id);
  await write('Düzeltilmiş mesaj', 'Mesajı düzenle');
  const seen = await reached;
  assert.equal(seen.body, 'Düzeltilmiş mesaj');
  assert.equal(seen.edited, true);
  await rowWith('Düzeltilmiş mesaj').locator('.edited').filter({ hasText: 'düzenlendi' }).waitFor();
});

test('a quick reaction from the message menu reaches the peer', async () => {
  const row = await newest('Mesaj 149');
  const id = await idOf('Mesaj 149');
  await row.locator('.bubble-menu').click();
  const reached = peer.nextEvent('msgupdate', (view) => view.id === id);
  await page.locator('.quick-reactions .quick').filter({ hasText: '👍' }).click();
  const seen = await reached;
  assert.deepEqual(seen.reactions, { [me.userId]: '👍' });
  await row.locator('.reaction.mine').filter({ hasText: '👍' }).waitFor();
});

test('a message forwarded from the menu reaches the chosen chat', async () => {
  const row = await newest('Mesaj 150');
  const id = await idOf('Mesaj 150');
  await row.locator('.bubble-menu').click();
  await page.getByRole('menuitem', { name: 'İlet…', exact: true }).click();
  await page.locator('.forward-row').filter({ hasText: 'Eda' }).click();
  const reached = peer.nextEvent('message', (view) => view.body === 'Mesaj 150');
  await page.getByRole('button', { name: 'İlet (1)', exact: true }).click();
  const seen = await reached;
  assert.equal(seen.fromMe, false);
  assert.equal(await page.locator('.toast').textContent(), 'İletildi');
  assert.deepEqual(sentOf('forward_message').at(-1).args, { id, to: peerId });
});

test('in English the back end is told through dil.txt and an error toast is English', async () => {
  await page.evaluate(() => localStorage.setItem('dil', 'en'));
  await openChat();
  await settled();
  assert.equal(readFileSync(join(host.home, 'data', 'com.kelvarossa.desktop', 'dil.txt'), 'utf8').trim(), 'en');
  // An edit to nothing but spaces: the back end refuses it in its own Turkish.
  const own = await newest('Düzeltilmiş mesaj');
  await own.locator('.bubble-menu').click();
  await page.getByRole('menuitem', { name: EN.get('Düzenle'), exact: true }).click();
  await write('   ', EN.get('Mesajı düzenle'));
  assert.equal(await page.locator('.toast').textContent(), 'Empty message');
});
