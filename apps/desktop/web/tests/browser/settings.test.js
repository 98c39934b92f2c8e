// The settings dialog, the look, the app lock and the accounts menu in
// Chromium: two `lumbrio-headless` hosts on one test server. A (Deniz)
// searches the settings, themes the window, hides the photo from B (Robin),
// locks the window, runs into the wait, adds a second account and comes back.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openApp, registerInOnboarding, setLockInSettings, startBrowser, startHost, startTestServer, within } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'settings');
const LOCK_PASSWORD = 'kilit-1234';
const SAID = { toB: 'Merhaba Robin', toA: 'Selam Deniz', later: 'Neredesin?' };

let server;
let hosts;
let browser;
let a;
let b;

async function person(host, name) {
  const page = await openApp(browser, host.url);
  await page.setViewportSize({ width: 1100, height: 720 });
  const app = await registerInOnboarding(page, { address: server.address, name });
  return { page, id: app.userId, name };
}

const shot = (who, name) => who.page.screenshot({ path: join(SHOTS, `${name}.png`), animations: 'disabled' });
const button = (who, name) => who.page.getByRole('button', { name, exact: true });
const row = (who, other) => who.page.locator(`.chat-row[data-conv="${other.id}"]`);
const composer = (who) => who.page.getByPlaceholder('Mesaj yaz', { exact: true });
const lockField = (who) => who.page.locator('.lock-field');
const settled = (who, test) => who.page.waitForFunction(test, null, { timeout: 15_000 });

async function openSettings(who, section) {
  await who.page.keyboard.press('Control+Comma');
  await who.page.locator('.settings').waitFor();
  if (section) await who.page.locator(`.settings-nav [data-section="${section}"]`).click();
}

async function closeSettings(who) {
  await who.page.keyboard.press('Escape');
  await who.page.locator('.settings').waitFor({ state: 'detached' });
}

async function reload(who) {
  await who.page.reload();
  await who.page.waitForFunction(() => window.lumbrioTest?.transport !== undefined);
}

async function unlock(who, password) {
  await lockField(who).fill(password);
  await lockField(who).press('Enter');
}

async function write(from, to, text) {
  await composer(from).fill(text);
  await composer(from).press('Enter');
  await from.page.locator('.bubble-row').filter({ hasText: text }).waitFor();
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  server = await startTestServer();
  hosts = await Promise.all([startHost(), startHost()]);
  browser = await startBrowser();
  a = await person(hosts[0], 'Deniz');
  b = await person(hosts[1], 'Robin');
});

after(async () => {
  await browser?.close();
  await Promise.all((hosts ?? []).map((host) => host.stop()));
  await server?.stop();
});

test('Ctrl+, opens the settings; the search finds the theme in the appearance section', async () => {
  await openSettings(a);
  const search = a.page.getByPlaceholder('Ayarlarda ara', { exact: true });
  assert.equal(await search.evaluate((el) => el === document.activeElement), true);
  await search.pressSequentially('TEMA');
  const hits = a.page.locator('.nav-item.hit');
  await hits.first().waitFor();
  assert.ok((await hits.allTextContents()).some((text) => text.startsWith('Tema: açık / koyu / sistem')));
  await shot(a, '01-search-tema');
  await hits.filter({ hasText: 'Tema: açık / koyu / sistem' }).click();
  assert.equal(await search.inputValue(), '');
  await a.page.locator('.settings[data-open="look"]').waitFor();
});

test('a dark theme and a doodle wallpaper are drawn from the first frame after a reload', async () => {
  await a.page.locator('[data-block="theme"] [data-choice="dark"]').click();
  await a.page.locator('[data-block="doodle"] .patterns [data-choice="space"]').click();
  await settled(a, () =>
    window.lumbrioTest.api.getSettings().then((s) => s.theme === 'dark' && s.wallpaper === 'd:space:black'),
  );
  await closeSettings(a);
  // The desktop prefers light: only the saved theme makes the window dark.
  await a.page.emulateMedia({ colorScheme: 'light' });
  // The look as the page's first drawing (the splash) finds it.
  await a.page.addInitScript(() => {
    new MutationObserver((_, observer) => {
      if (!document.getElementById('root')?.firstChild) return;
      const root = document.documentElement;
      window.firstFrame = { mode: root.dataset.mode, wall: root.dataset.wall };
      observer.disconnect();
    }).observe(document, { subtree: true, childList: true });
  });
  await reload(a);
  await a.page.locator('.shell').waitFor();
  assert.deepEqual(await a.page.evaluate(() => window.firstFrame), { mode: 'dark', wall: 'doodle' });
  await shot(a, '02-dark-doodle-after-reload');
});

test('with the photo rule at nobody, B loses A\'s photo', async () => {
  await a.page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 96;
    const context = canvas.getContext('2d');
    context.fillStyle = '#f97316';
    context.fillRect(0, 0, 96, 96);
    context.fillStyle = '#fff';
    context.fillRect(24, 24, 48, 48);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
    const { api, mainStore } = window.lumbrioTest;
    await api.setAvatarBytes(new Uint8Array(await blob.arrayBuffer()));
    await mainStore.refreshApp();
  });
  await a.page.evaluate(async (id) => {
    const { api, mainStore } = window.lumbrioTest;
    mainStore.onContact(await api.openConversation(id, null));
    await mainStore.open(id);
  }, b.id);
  await write(a, b, SAID.toB);
  await row(b, a).click();
  await write(b, a, SAID.toA);
  await row(b, a).locator('.avatar img').waitFor({ timeout: 30_000 });

  await openSettings(a, 'privacy');
  await a.page.locator('[data-rule="photo"] [data-choice="nobody"]').click();
  await row(b, a).locator('.avatar img').waitFor({ state: 'detached', timeout: 30_000 });
  await shot(a, '03-photo-rule-nobody-a');
  await shot(b, '03-photo-rule-nobody');
});

test('a lock set in the privacy section', async () => {
  await setLockInSettings(a.page, LOCK_PASSWORD);
  await a.page.locator('[data-block="lock"]').getByRole('button', { name: 'Şimdi kilitle (Ctrl+L)', exact: true }).waitFor();
  await shot(a, '04-lock-set');
});

test('the next start is locked, with no chat text anywhere in the page', async () => {
  await a.page.clock.install();
  await reload(a);
  await lockField(a).waitFor();
  const page = await a.page.evaluate(() => document.documentElement.outerHTML);
  for (const text of [SAID.toB, SAID.toA, 'Robin']) assert.equal(page.includes(text), false, text);
  assert.equal(await a.page.evaluate(() => document.activeElement?.classList.contains('lock-field')), true);
  await shot(a, '05-locked-start');
});

test('five wrong passwords start the wait, and a reload keeps it', async () => {
  const waiting = a.page.locator('.lock-card button[type="submit"]').filter({ hasText: /^\d+ sn bekle$/ });
  for (let fails = 1; fails <= 5; fails++) {
    await unlock(a, 'yanlış');
    await a.page.waitForFunction((n) => {
      const { fails: now, checking } = window.lumbrioTest.lockStore.get();
      return now === n && !checking;
    }, fails);
  }
  await waiting.waitFor();
  await reload(a);
  await waiting.waitFor();
  assert.equal(await lockField(a).isDisabled(), true);
  await shot(a, '06-countdown-after-reload');
});

test('once the wait is over the right password opens the window', async () => {
  await a.page.clock.fastForward(31_000);
  await button(a, 'Kilidi aç').waitFor();
  await unlock(a, LOCK_PASSWORD);
  await a.page.locator('.shell').waitFor();
  await row(a, b).waitFor();
  assert.equal(await a.page.evaluate(() => window.lumbrioTest.lockStore.get().fails), 0);
  await shot(a, '07-unlocked');
});

test('a second account; a message to the first shows on the accounts badge', async () => {
  const first = a.id;
  await a.page.locator('.accounts-button').click();
  await a.page.getByRole('menuitem', { name: 'Hesap ekle', exact: true }).click();
  const second = await registerInOnboarding(a.page, { address: server.address, name: 'İş' });
  assert.notEqual(second.userId, first);
  await b.page.evaluate(({ to, text }) => window.lumbrioTest.api.sendMessage(to, text, null, null, null, null), { to: first, text: SAID.later });
  await a.page.locator('.accounts-button .badge').filter({ hasText: '1' }).waitFor({ timeout: 30_000 });
  await a.page.locator('.accounts-button').click();
  await a.page.locator('.account-row.active').filter({ hasText: 'İş' }).waitFor();
  await a.page.locator('.account-row').filter({ hasText: 'Deniz' }).locator('.badge').filter({ hasText: '1' }).waitFor();
  await shot(a, '08-two-accounts-badge');
});

test('back on the first account: locked again, then its chats with the new message', async () => {
  await a.page.locator('.account-row').filter({ hasText: 'Deniz' }).click();
  await lockField(a).waitFor({ timeout: 30_000 });
  await unlock(a, LOCK_PASSWORD);
  await row(a, b).filter({ hasText: SAID.later }).waitFor();
  assert.equal(await a.page.locator('.accounts-button .badge').count(), 0);
  await shot(a, '09-switched-back');
});

test('About: checking for updates says the newest version runs', async () => {
  await openSettings(a, 'about');
  await button(a, 'Güncellemeleri denetle').click();
  await a.page.locator('.update-line[data-phase="latest"]').filter({ hasText: 'En güncel sürümü kullanıyorsun' }).waitFor();
  const version = await within(a.page.evaluate(() => window.lumbrioTest.api.updateState()), 'update_state');
  assert.ok((await a.page.locator('.about-head').textContent()).includes(`Sürüm ${version.current}`));
  await shot(a, '10-about-latest');
});
