// Two people from their first start to an edited reply: two `lumbrio-headless`
// hosts on one test server, each with its own page in Chromium. One registers
// in Turkish, the other in English; they write, reply and edit in the window.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openApp, registerInOnboarding, startBrowser, startHost, startTestServer } from './harness.js';

const SHOTS = process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-conversation-shots');

let server;
let hosts;
let browser;
let a;
let b;

const TEXTS = {
  tr: { field: 'Mesaj yaz', reply: 'Yanıtla', edited: 'düzenlendi', typing: 'yazıyor…' },
  en: { field: 'Type a message', reply: 'Reply', edited: 'edited', typing: 'typing…' },
};

/** A person: a page on its own host, registered through the onboarding in `lang`. */
async function register(host, name, lang) {
  const page = await openApp(browser, host.url);
  await page.setViewportSize({ width: 1100, height: 720 });
  const app = await registerInOnboarding(page, { address: server.address, name, lang });
  return { page, texts: TEXTS[lang], id: app.userId, name };
}

let stage = 0;
async function shots(what) {
  stage++;
  for (const who of [a, b]) {
    await who.page.screenshot({ path: join(SHOTS, `conversation-${String(stage).padStart(2, '0')}-${what}-${who.name.toLowerCase()}.png`), animations: 'disabled' });
  }
}

const row = (who, other) => who.page.locator(`.chat-row[data-conv="${other.id}"]`);
const field = (who) => who.page.getByPlaceholder(who.texts.field, { exact: true });
const bubble = (who, text) => who.page.locator('.bubble-row').filter({ hasText: text }).last();

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await startTestServer();
  hosts = await Promise.all([startHost(), startHost()]);
  browser = await startBrowser();
  a = await register(hosts[0], 'Deniz', 'tr');
  b = await register(hosts[1], 'Robin', 'en');
});

after(async () => {
  await browser?.close();
  await Promise.all((hosts ?? []).map((host) => host.stop()));
  await server?.stop();
});

test('both register, and A finds B by id and opens the chat', async () => {
  await shots('registered');
  await a.page.keyboard.press('Control+n');
  await a.page.locator('.add-person input').fill(b.id.toLowerCase());
  await a.page.getByRole('button', { name: 'Bul', exact: true }).click();
  await a.page.locator('.result-card').filter({ hasText: b.id.match(/.{1,4}/g).join('-') }).waitFor();
  await a.page.getByRole('button', { name: 'Mesaj yaz', exact: true }).click();
  await row(a, b).waitFor();
  await field(a).waitFor();
  assert.equal(await field(a).evaluate((el) => el === document.activeElement), true);
  await shots('opened');
});

test('A writes with Enter: B gets the message; the ticks follow', async () => {
  await a.page.evaluate(() => {
    window.statuses = [];
    new MutationObserver(() => {
      for (const el of document.querySelectorAll('.bubble-row.own .status')) {
        const kind = [...el.classList].find((c) => c !== 'status');
        if (window.statuses.at(-1) !== kind) window.statuses.push(kind);
      }
    }).observe(document.body, { subtree: true, childList: true, attributes: true });
  });
  await field(a).pressSequentially('Merhaba *dünya*');
  await field(a).press('Enter');
  assert.equal(await field(a).inputValue(), '');
  await bubble(a, 'Merhaba dünya').locator('.status.delivered, .status.read').waitFor();
  assert.equal(await bubble(a, 'Merhaba dünya').locator('strong').textContent(), 'dünya');
  const seen = await a.page.evaluate(() => window.statuses);
  assert.equal(seen[0], 'sending');
  assert.ok(seen.includes('sent') || seen.includes('delivered'), seen.join(','));
  await row(b, a).locator('.badge.count').filter({ hasText: '1' }).waitFor();
  assert.match(await row(b, a).getAttribute('class'), /\bunread\b/);
  await shots('sent');
});

test('B opens the chat and A sees it read', async () => {
  await row(b, a).click();
  await bubble(b, 'Merhaba dünya').waitFor();
  await bubble(a, 'Merhaba dünya').locator('.status.read').waitFor();
  await row(b, a).locator('.badge.count').waitFor({ state: 'detached' });
  await shots('read');
});

test('B replies from the message menu, and A sees the quote', async () => {
  await bubble(b, 'Merhaba dünya').click({ button: 'right' });
  await b.page.getByRole('menuitem', { name: b.texts.reply, exact: true }).click();
  await b.page.locator('.compose-bar').filter({ hasText: 'Merhaba *dünya*' }).waitFor();
  assert.equal(await field(b).evaluate((el) => el === document.activeElement), true);
  await field(b).pressSequentially('Hello there');
  await field(b).press('Enter');
  await b.page.locator('.compose-bar').waitFor({ state: 'detached' });
  const answer = bubble(a, 'Hello there');
  await answer.waitFor();
  assert.equal(await answer.locator('.quote-snippet').textContent(), 'Merhaba *dünya*');
  await shots('replied');
});

test('B sees A typing; A clears the field and edits with Arrow Up; B sees the new text as edited', async () => {
  await field(a).click();
  await field(a).pressSequentially('Bir düzeltme');
  await row(b, a).locator('.row-preview.typing').filter({ hasText: b.texts.typing }).waitFor();
  await shots('typing');
  await field(a).fill('');
  await field(a).press('ArrowUp');
  const editing = a.page.getByPlaceholder('Mesajı düzenle', { exact: true });
  await editing.waitFor();
  assert.equal(await editing.inputValue(), 'Merhaba *dünya*');
  await editing.fill('Merhaba *herkes*');
  await editing.press('Enter');
  await field(a).waitFor();
  const edited = bubble(b, 'Merhaba herkes');
  await edited.locator('.edited').filter({ hasText: b.texts.edited }).waitFor();
  await bubble(a, 'Merhaba herkes').locator('.edited').filter({ hasText: a.texts.edited }).waitFor();
  await shots('edited');
});
