// Polls, call plans, scheduled messages and reminders between two people:
// two `lumbrio-headless` hosts on one test server, A's page in Turkish and
// B's in English, everything done through the window's own controls.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openApp, startBrowser, startHost, startTestServer } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'plans');
// Housekeeping looks for due reminders every 15 s.
const REMINDER_MS = 25_000;

let server;
let hosts;
let browser;
let a;
let b;

/** A person on its own host, registered through the back end, its page reloaded in `lang`. */
async function person(host, name, lang) {
  const page = await openApp(browser, host.url);
  await page.setViewportSize({ width: 1100, height: 720 });
  await page.evaluate((l) => localStorage.setItem('dil', l), lang);
  await page.evaluate(([n, address]) => window.lumbrioTest.api.register(n, address), [name, server.address]);
  await page.reload();
  await page.locator('.shell').waitFor();
  const app = await page.evaluate(() => window.lumbrioTest.api.appState());
  return { page, id: app.userId, name };
}

/** The stage as `seen` shows it, under the stage's name; the other side beside it, named by its letter. */
async function shots(stage, seen) {
  for (const who of [a, b]) {
    const name = who === seen ? stage : `${stage}-${who === a ? 'a' : 'b'}`;
    await who.page.screenshot({ path: join(SHOTS, `${name}.png`), animations: 'disabled' });
  }
}

const field = (who) => who.page.locator('textarea.composer-field');
const bubble = (who, text) => who.page.locator('.bubble-row').filter({ hasText: text }).last();
const menuItem = (who, name) => who.page.getByRole('menuitem', { name, exact: true });
const dialogButton = (who, name) => who.page.locator('.dialog').getByRole('button', { name, exact: true });
const toast = (who, text) => who.page.locator('.toast').filter({ hasText: text });

async function attach(who, entry) {
  await who.page.getByTitle('Dosya veya fotoğraf gönder', { exact: true }).click();
  await menuItem(who, entry).click();
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await startTestServer();
  hosts = await Promise.all([startHost(), startHost()]);
  browser = await startBrowser();
  [a, b] = await Promise.all([person(hosts[0], 'Deniz', 'tr'), person(hosts[1], 'Robin', 'en')]);
  await a.page.evaluate(async (id) => {
    const { api, mainStore } = window.lumbrioTest;
    mainStore.onContact(await api.openConversation(id, null));
    await mainStore.open(id);
  }, b.id);
  await field(a).fill('Merhaba');
  await field(a).press('Enter');
  await b.page.locator(`.chat-row[data-conv="${a.id}"]`).click();
  await bubble(b, 'Merhaba').waitFor();
});

after(async () => {
  await browser?.close();
  await Promise.all((hosts ?? []).map((host) => host.stop()));
  await server?.stop();
});

test('A asks in a poll, B votes, and both see the result', async () => {
  await attach(a, '📊 Anket');
  await a.page.getByPlaceholder('Ne sormak istersin?', { exact: true }).fill('Ne yiyelim?');
  await a.page.getByPlaceholder('Seçenek 1', { exact: true }).fill('Pizza');
  await a.page.getByPlaceholder('Seçenek 2', { exact: true }).fill('Döner');
  await a.page.getByPlaceholder('Seçenek 3', { exact: true }).fill('Salata');
  await dialogButton(a, 'Gönder').click();
  await a.page.locator('.dialog').waitFor({ state: 'detached' });

  const card = b.page.locator('.poll').filter({ hasText: 'Ne yiyelim?' });
  await card.locator('.poll-head').filter({ hasText: 'Poll' }).waitFor();
  assert.equal(await card.locator('.poll-percent').count(), 0, 'no results before voting');
  await card.locator('.poll-option').filter({ hasText: 'Döner' }).click();
  await card.locator('.poll-option.chosen').filter({ hasText: 'Döner' }).waitFor();
  assert.deepEqual(await card.locator('.poll-percent').allTextContents(), ['0%', '100%', '0%']);

  const mine = a.page.locator('.poll').filter({ hasText: 'Ne yiyelim?' });
  await mine.locator('.poll-foot').filter({ hasText: '1 oy' }).waitFor();
  // A has not voted: the count shows, the percentages not yet.
  assert.equal(await mine.locator('.poll-percent').count(), 0);
  assert.equal(await mine.locator('.poll-option').filter({ hasText: 'Döner' }).getAttribute('title'), 'Robin');
  await shots('09-poll-voted', b);
});

test('A plans a call: B sees the card without a join button, and A gets a reminder for it', async () => {
  await attach(a, '📅 Görüşme planla');
  await a.page.getByPlaceholder('ör. Haftalık toplantı', { exact: true }).fill('Haftalık toplantı');
  await a.page.locator('.dialog').getByText('Sesli', { exact: true }).click();
  await dialogButton(a, 'Gönder').click();
  await a.page.locator('.dialog').waitFor({ state: 'detached' });

  const card = b.page.locator('.plan').filter({ hasText: 'Haftalık toplantı' });
  await card.locator('.plan-head').filter({ hasText: 'Planned voice call' }).waitFor();
  assert.match(await card.locator('.plan-when').textContent(), / · in \d+ min$/);
  assert.equal(await card.getByRole('button').count(), 0);
  await bubble(a, 'Haftalık toplantı').locator('.plan').waitFor();
  const reminders = await a.page.evaluate(() => window.lumbrioTest.api.remindersList());
  const plan = await a.page.evaluate(() => window.lumbrioTest.mainStore.get().msgs.get(window.lumbrioTest.mainStore.get().active).at(-1));
  assert.deepEqual(
    reminders.map((r) => [r.id, r.at, r.call]),
    [[plan.id, plan.x.plan.at, true]],
  );
  await shots('10-plan-card', b);
});

test('A schedules a message from the send button, then sends it at once from the bar', async () => {
  await field(a).fill('Akşam konuşuruz');
  await a.page.locator('.send-button').click({ button: 'right' });
  await menuItem(a, 'Mesajı zamanla').click();
  await a.page.locator('.preset').filter({ hasText: '20 dakika sonra' }).click();
  await toast(a, 'Mesaj zamanlandı').waitFor();
  assert.equal(await field(a).inputValue(), '');
  const bar = a.page.locator('.scheduled-bar');
  await bar.filter({ hasText: '1 zamanlanmış mesaj' }).waitFor();
  await bar.click();
  await a.page.locator('.scheduled-entry').filter({ hasText: 'Akşam konuşuruz' }).waitFor();
  await dialogButton(a, 'Şimdi gönder').click();
  await bar.waitFor({ state: 'detached' });
  await bubble(b, 'Akşam konuşuruz').waitFor();
  await bubble(a, 'Akşam konuşuruz').waitFor();
  await shots('11-scheduled-sent-now', a);
});

test('B sets a reminder from the message menu, and a due one brings the message back', async () => {
  await bubble(b, 'Akşam konuşuruz').click({ button: 'right' });
  await menuItem(b, 'Remind me…').click();
  await menuItem(b, '⏰ In 20 minutes').click();
  await toast(b, 'Reminder at: ').waitFor();
  // B's list also holds the call plan, which reminds everyone it reached.
  const reminders = () => b.page.evaluate(() => window.lumbrioTest.api.remindersList());
  const reminder = (await reminders()).find((r) => r.text === 'Akşam konuşuruz');
  assert.ok(reminder);
  // Due now: the next housekeeping pass fires it, the page toasts its text and highlights the message.
  await b.page.evaluate((id) => window.lumbrioTest.api.remind(id, Date.now()), reminder.id);
  await toast(b, 'Akşam konuşuruz').waitFor({ timeout: REMINDER_MS });
  await b.page.locator('.bubble-row.lit').filter({ hasText: 'Akşam konuşuruz' }).waitFor();
  assert.deepEqual((await reminders()).map((r) => r.text), ['Haftalık toplantı']);
  await shots('12-reminder', b);
});
