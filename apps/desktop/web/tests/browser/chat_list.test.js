// The chat list against a real peer: a second host driven from Node sends
// messages through the test server to the account in the page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openApp, startBrowser, startHost, startTestServer } from './harness.js';
import { startPeer } from './peer.js';

let server;
let host;
let peer;
let browser;
let page;
let me;
let peerId;

before(async () => {
  server = await startTestServer();
  [host, peer, browser] = await Promise.all([startHost(), startPeer(), startBrowser()]);
  page = await openApp(browser, host.url);
  await page.evaluate(() => localStorage.setItem('dil', 'tr'));
  await page.evaluate((address) => window.lumbrioTest.api.register('Deniz', address), server.address);
  await page.reload();
  await page.locator('.shell').waitFor();
  me = await page.evaluate(() => window.lumbrioTest.api.appState());
  await peer.invoke('register', { name: 'Eda', serverUrl: server.address });
  peerId = (await peer.invoke('app_state')).userId;
  // Finding the user proves the server lists it.
  await peer.invoke('open_conversation', { userId: me.userId, username: null });
});

after(async () => {
  await browser?.close();
  await Promise.all([host?.stop(), peer?.stop()]);
  await server?.stop();
});

const send = (body) =>
  peer.invoke('send_message', { conv: me.userId, body, replyTo: null, story: null, ch: null, x: null });
const row = () => page.locator(`.chat-row[data-conv="${peerId}"]`);

test('messages make the row bold with a count; opening clears it', async () => {
  await send('Merhaba!');
  await send('Yarın İSTANBUL’a gidiyoruz, sen de gel');
  await row().locator('.badge.count').filter({ hasText: '2' }).waitFor();
  const entry = await page.evaluate((id) => window.lumbrioTest.mainStore.get().convs.get(id), peerId);
  assert.deepEqual([entry.lastBody, entry.unread, entry.name], ['Yarın İSTANBUL’a gidiyoruz, sen de gel', 2, 'Eda']);
  assert.match(await row().getAttribute('class'), /\bunread\b/);
  await row().click();
  await row().locator('.badge.count').waitFor({ state: 'detached' });
  assert.doesNotMatch(await row().getAttribute('class'), /\bunread\b/);
});

test('a message search finds the word and a click highlights the message', async () => {
  await page.locator('.search-field input').fill('istanbul');
  const hit = page.locator('.hit-row').first();
  await hit.waitFor();
  assert.equal(await hit.locator('mark').textContent(), 'İSTANBUL');
  const id = await hit.getAttribute('data-hit');
  await hit.click();
  await page.waitForFunction((want) => window.lumbrioTest.mainStore.get().highlight === want, id);
  await page.locator('.search-field input').fill('');
  await page.locator('.hit-row').first().waitFor({ state: 'detached' });
});

test('a folder made in the dialog survives a reload', async () => {
  await page.locator('.chip.add').click();
  await page.locator('.folder-dialog input.text').first().fill('  Arkadaşlar  ');
  await page.locator(`.pick-row[data-conv="${peerId}"]`).click();
  await page.getByRole('button', { name: 'Kaydet', exact: true }).click();
  await page.locator('.folder-dialog').waitFor({ state: 'detached' });
  await page.reload();
  const chip = page.getByRole('button', { name: 'Arkadaşlar', exact: true });
  await chip.waitFor();
  await chip.click();
  assert.deepEqual(await page.locator('.chat-row').evaluateAll((rows) => rows.map((r) => r.dataset.conv)), [peerId]);
});
