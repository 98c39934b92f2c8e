// Focus, drafts and positions as a keyboard user meets them, against the real
// back end: a page on its own host and a peer on another, one test server.
// The focus lands where each opener says; a draft outlives the selection bar
// and a notice; each chat keeps its own place; the message menu and the
// dialogs work from the keyboard. Screenshots are named by their stage.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openApp, recordCommands, startBrowser, startHost, startTestServer } from './harness.js';
import { startPeer } from './peer.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'keyboard');
const REGISTER_MS = 60_000;
const HISTORY = 80;

let server;
let host;
let peer;
let browser;
let page;
let me;
let peerId;
let commands = [];

const shot = (stage) => page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });
const active = () =>
  page.evaluate(() => {
    const el = document.activeElement;
    return { tag: el?.tagName.toLowerCase(), placeholder: el?.placeholder ?? null, text: el?.textContent.trim() ?? '', cls: el?.className ?? '' };
  });
const field = () => page.getByPlaceholder('Mesaj yaz', { exact: true });
const chatRow = (id) => page.locator(`.chat-row[data-conv="${id}"]`);
const rowWith = (text) => page.locator('.message-list .bubble-row').filter({ has: page.getByText(text, { exact: true }) });
const sentOf = (cmd) => commands.filter((c) => c.cmd === cmd);
// Once a later command of the page has answered, every earlier one has been sent.
const settled = () => page.evaluate(() => window.lumbrioTest.api.appState());
const api = (fn, arg) => page.evaluate(fn, arg);

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await startTestServer();
  [host, peer, browser] = await Promise.all([startHost(), startPeer(), startBrowser()]);
  page = await openApp(browser, host.url);
  await page.setViewportSize({ width: 1100, height: 720 });
  commands = recordCommands(page);
  await page.evaluate(() => localStorage.setItem('dil', 'tr'));
  await page.reload();
  await page.waitForFunction(() => window.lumbrioTest?.transport !== undefined);
});

after(async () => {
  await browser?.close();
  await Promise.all([host?.stop(), peer?.stop()]);
  await server?.stop();
});

test('the onboarding focuses the name field, and the login field after the move to the login form', async () => {
  await page.getByRole('button', { name: 'Geç', exact: true }).click();
  await page.locator('input.name').waitFor();
  assert.equal((await active()).cls, 'text name');
  await page.getByRole('button', { name: 'Giriş yap', exact: true }).click();
  await page.locator('input.query').waitFor();
  assert.equal((await active()).cls, 'text query');
  await shot('login-focused');
  await page.getByRole('button', { name: 'Hesap oluştur', exact: true }).click();
  await page.locator('input.name').waitFor();
  assert.equal((await active()).cls, 'text name');

  // On to a registered account, with a peer's chat of some history and notes to oneself.
  await page.getByRole('button', { name: 'Gelişmiş ayarlar', exact: true }).click();
  await page.locator('input.server').fill(server.address);
  await page.locator('input.name').fill('Deniz');
  await page.getByRole('button', { name: 'Hesap oluştur', exact: true }).click();
  await page.locator('.shell').waitFor({ timeout: REGISTER_MS });
  me = await api(() => window.lumbrioTest.api.appState());
  await peer.invoke('register', { name: 'Eda', serverUrl: server.address });
  peerId = (await peer.invoke('app_state')).userId;
  await peer.invoke('open_conversation', { userId: me.userId, username: null });
  for (let i = 1; i <= HISTORY; i++) await peer.invoke('send_message', { conv: me.userId, body: `Mesaj ${i}`, replyTo: null, story: null, ch: null, x: null });
  await api(async ([own, count]) => {
    for (let i = 1; i <= count; i++) await window.lumbrioTest.api.sendMessage(own, `Not ${i}`, null, null, null, null);
  }, [me.userId, HISTORY]);
  await chatRow(peerId).waitFor();
  await chatRow(me.userId).waitFor();
});

test('openers put the focus where the next keys belong: Ctrl+F, the contact picker, a new folder', async () => {
  await chatRow(peerId).click();
  await rowWith(`Mesaj ${HISTORY}`).waitFor();
  await field().click();
  const rows = [
    {
      opener: 'Ctrl+F',
      open: () => page.keyboard.press('Control+f'),
      expected: { tag: 'input', placeholder: 'Bu sohbette ara' },
      close: () => page.keyboard.press('Escape'),
    },
    {
      opener: "a privacy rule's list",
      open: async () => {
        await page.keyboard.press('Control+Comma');
        await page.locator('.settings-nav [data-section="privacy"]').click();
        await page.locator('[data-rule="photo"] [data-side="deny"]').click();
      },
      expected: { tag: 'input', placeholder: 'Kişilerde ara' },
      close: async () => {
        await page.keyboard.press('Escape');
        await page.locator('.settings').waitFor({ state: 'detached' });
      },
    },
    {
      opener: 'the new folder chip',
      open: () => page.getByTitle('Yeni klasör', { exact: true }).click(),
      expected: { tag: 'input', placeholder: 'ör. İş, Aile, Okul' },
      close: () => page.keyboard.press('Escape'),
    },
  ];
  for (const row of rows) {
    await row.open();
    await page.waitForFunction((placeholder) => document.activeElement?.placeholder === placeholder, row.expected.placeholder);
    assert.deepEqual(await active().then(({ tag, placeholder }) => ({ tag, placeholder })), row.expected, row.opener);
    if (row.opener === 'Ctrl+F') {
      // What is typed next goes into the search, and the peer hears no typing.
      const before = sentOf('send_typing').length;
      await page.keyboard.type('ara');
      await settled();
      assert.equal(await page.getByPlaceholder('Bu sohbette ara').inputValue(), 'ara');
      assert.equal(await field().inputValue(), '');
      assert.equal(sentOf('send_typing').length, before);
      await shot('search-focused');
    }
    await row.close();
  }
  // Escape gave the new folder's opener its focus back.
  assert.equal((await active()).cls.includes('chip'), true);
});

test('a draft lives through the selection bar and through a notice that comes and goes', async () => {
  await field().click();
  await field().pressSequentially('yarım taslak');
  await rowWith(`Mesaj ${HISTORY}`).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Seç', exact: true }).click();
  await page.locator('.selection-bar').waitFor();
  await page.keyboard.press('Escape');
  await field().waitFor();
  assert.equal(await field().inputValue(), 'yarım taslak');

  // Blocking and unblocking: each "contact" event flips the footer.
  await api((id) => window.lumbrioTest.api.setContact(id, { blocked: true }), peerId);
  await page.locator('.footer-notice').waitFor();
  await shot('notice');
  await api((id) => window.lumbrioTest.api.setContact(id, { blocked: false }), peerId);
  await field().waitFor();
  assert.equal(await field().inputValue(), 'yarım taslak');
  await shot('draft-kept');
});

test('each chat keeps its own place: A at its newest row after B was scrolled up', async () => {
  const list = page.locator('.message-list');
  const newestInView = (text) =>
    rowWith(text).evaluate((row) => {
      const box = row.closest('.message-list').getBoundingClientRect();
      const r = row.getBoundingClientRect();
      return r.top >= box.top - 1 && r.bottom <= box.bottom + 1;
    });
  await chatRow(me.userId).click();
  await rowWith(`Not ${HISTORY}`).waitFor();
  await list.evaluate((el) => (el.scrollTop = Math.max(0, el.scrollHeight - el.clientHeight - 1500)));
  await list.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const topOfB = await list.evaluate((el) => {
    const box = el.getBoundingClientRect();
    return [...el.querySelectorAll('.bubble-row')].find((r) => r.getBoundingClientRect().bottom > box.top)?.dataset.id;
  });
  await chatRow(peerId).click();
  await rowWith(`Mesaj ${HISTORY}`).waitFor();
  assert.equal(await newestInView(`Mesaj ${HISTORY}`), true);
  await shot('a-at-newest');
  await chatRow(me.userId).click();
  await page.waitForFunction((id) => {
    const el = document.querySelector('.message-list');
    const box = el.getBoundingClientRect();
    const first = [...el.querySelectorAll('.bubble-row')].find((r) => r.getBoundingClientRect().bottom > box.top);
    return first?.dataset.id === id;
  }, topOfB);
  await chatRow(peerId).click();
  await rowWith(`Mesaj ${HISTORY}`).waitFor();
});

test('Enter on a focused "⋯" opens the menu beside it with its first entry focused; Escape gives the focus back', async () => {
  // A row in the middle of the view: its menu opens where asked, not pushed back from an edge.
  const button = await page.locator('.message-list').evaluateHandle((el) => {
    const box = el.getBoundingClientRect();
    const middle = (box.top + box.bottom) / 2;
    const row = [...el.querySelectorAll('.bubble-row')].find((r) => r.getBoundingClientRect().bottom > middle);
    return row.querySelector('.bubble-menu');
  });
  await button.evaluate((el) => el.focus());
  assert.equal(await button.evaluate((el) => getComputedStyle(el).opacity), '1');
  await page.keyboard.press('Enter');
  await page.locator('.popup-menu').waitFor();
  await page.waitForFunction(() => document.querySelector('.popup-menu').style.visibility === 'visible');
  const [menuBox, buttonBox] = await Promise.all([
    page.locator('.popup-menu').evaluate((el) => el.getBoundingClientRect().toJSON()),
    button.evaluate((el) => el.getBoundingClientRect().toJSON()),
  ]);
  assert.ok(Math.abs(menuBox.left - buttonBox.left) <= 1 && Math.abs(menuBox.top - (buttonBox.bottom + 4)) <= 1, JSON.stringify({ menuBox, buttonBox }));
  assert.equal((await active()).text, 'Yanıtla');
  await page.keyboard.press('ArrowDown');
  assert.equal((await active()).text, 'Kopyala');
  await page.keyboard.press('End');
  assert.equal((await active()).text, 'Sil…');
  await shot('menu-by-keyboard');
  await page.keyboard.press('Escape');
  await page.locator('.popup-menu').waitFor({ state: 'detached' });
  assert.equal(await button.evaluate((el) => el === document.activeElement), true);

  // From the same "⋯" to the forward dialog: Tab stays inside it, Escape brings the focus back.
  await page.keyboard.press('Enter');
  await page.locator('.popup-menu').waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menuitem');
  for (let i = 0; i < 10 && (await active()).text !== 'İlet…'; i++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.locator('.dialog').waitFor();
  assert.equal((await active()).placeholder, 'Sohbet ara');
  for (const key of [...Array(8).fill('Tab'), ...Array(4).fill('Shift+Tab')]) {
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => !!document.activeElement?.closest('.dialog')), true, key);
  }
  await shot('dialog-focus');
  await page.keyboard.press('Escape');
  await page.locator('.dialog').waitFor({ state: 'detached' });
  assert.equal(await button.evaluate((el) => el === document.activeElement), true);
});
