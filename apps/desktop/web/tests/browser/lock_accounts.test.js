// The app lock against what others send, a damaged settings record and two
// accounts, in Chromium: two `lumbrio-headless` hosts on one test server and
// relay. A (Deniz, with a lock; a second account "İş") is called by B (Robin)
// while locked, on the active account and on the background one; A's host is
// restarted over a settings record it can no longer read; a settings write
// races an account switch; the fresh account opens its saved messages.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callButton, callPerson, control, openChat, recordConnections, startRelay, status } from './call_rig.js';
import { REGISTER_MS, registerInOnboarding, setLockInSettings, startBrowser, startHost, startTestServer } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'lock_accounts');
const LOCK_PASSWORD = 'kilit-1234';
const SECRET = 'Gizli buluşma saat beşte';
const CALL_MS = 30_000;

let relay;
let server;
let browser;
let hostA;
let hostB;
let keep;
let a;
let b;
let work;

// A's folders outlive its host, so that a restart finds the same profiles and keys.
function startA() {
  const env = {
    HOME: keep,
    XDG_DATA_HOME: join(keep, 'data'),
    XDG_STATE_HOME: join(keep, 'state'),
    XDG_CONFIG_HOME: join(keep, 'config'),
    XDG_CACHE_HOME: join(keep, 'cache'),
    KELVAROSSA_DATA_DIR: join(keep, 'profiles'),
  };
  return startHost({ args: ['--credentials', join(keep, 'keys')], env });
}

async function openPage(host) {
  const page = await browser.newPage();
  await page.addInitScript(recordConnections);
  await page.setViewportSize({ width: 1000, height: 680 });
  await page.goto(host.url);
  await page.waitForFunction(() => window.lumbrioTest?.transport !== undefined);
  return page;
}

const shot = (who, name) => who.page.screenshot({ path: join(SHOTS, `${name}.png`), animations: 'disabled' });
const lockField = (who) => who.page.locator('.lock-field');
const ringLine = (who) => who.page.locator('.lock-ringing').filter({ hasText: 'Gelen arama var — yanıtlamak için kilidi aç' });
const noCall = (who) => who.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: CALL_MS });
// Everything in the page, hidden parts too (a locked start draws nothing of the account) ...
const pageText = (who) => who.page.evaluate(() => document.documentElement.outerHTML);
// ... and what it shows (a lock during a session keeps the shell, hidden and inert, beneath).
const shownText = (who) => who.page.evaluate(() => document.body.innerText);
const notifications = (host, from) => host.windows.slice(from).filter((line) => line.startsWith('notification '));

async function unlock(who) {
  await lockField(who).fill(LOCK_PASSWORD);
  await lockField(who).press('Enter');
  await who.page.locator('.shell').waitFor({ timeout: 30_000 });
}

async function openAccounts(who) {
  await who.page.locator('.accounts-button').click();
  await who.page.locator('.accounts-popup').waitFor();
}

/** Switches `who`'s window to the account named `name` through the accounts menu; resolves once the new page is up. */
async function switchTo(who, name) {
  await openAccounts(who);
  const reloaded = who.page.waitForEvent('load', { timeout: 30_000 });
  await who.page.locator('.account-row').filter({ hasText: name }).click();
  await reloaded;
  await who.page.waitForFunction(() => window.lumbrioTest?.transport !== undefined);
}

// While locked, every notification reads one of these.
const NEUTRAL = ['notification Lumbrio | Yeni mesaj', 'notification Lumbrio | Gelen arama'];

/** Waits until `host` showed the notification `line` since index `from` of its log; every one since must be neutral. */
async function notified(host, line, from) {
  await host.windowAsked(line, from);
  assert.deepEqual(notifications(host, from).filter((shown) => !NEUTRAL.includes(shown)), []);
}

// The sealed settings row of A's account `profile`, as a disk or another program might leave it.
const SETTINGS_ROW = {
  damage: "n = c.execute(\"UPDATE kv SET v = x'00' WHERE k = 'settings'\").rowcount; c.commit(); print(n)",
  size: "print(c.execute(\"SELECT length(v) FROM kv WHERE k = 'settings'\").fetchone()[0])",
};
function settingsRow(profile, what) {
  const db = join(keep, 'profiles', profile, 'kelvarossa.db');
  const run = spawnSync('python3', ['-c', 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); ' + SETTINGS_ROW[what], db], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return Number(run.stdout.trim());
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  keep = mkdtempSync(join(tmpdir(), 'lumbrio-kept-'));
  relay = await startRelay();
  server = await startTestServer({ args: relay.serverArgs });
  [hostA, hostB] = await Promise.all([startA(), startHost()]);
  browser = await startBrowser({ media: true });
  await browser.context.clock.install();
  [a, b] = await Promise.all([callPerson(browser, server, hostA, 'Deniz'), callPerson(browser, server, hostB, 'Robin')]);
  a.profile = 't-default';
  await openChat(b, a);
  await b.page.evaluate(({ to, text }) => window.lumbrioTest.api.sendMessage(to, text, null, null, null, null), { to: a.id, text: SECRET });
  await a.page.locator('.chat-row').filter({ hasText: SECRET }).waitFor({ timeout: 30_000 });

  // The lock, set as the user sets it.
  await a.page.keyboard.press('Control+Comma');
  await a.page.locator('.settings-nav [data-section="privacy"]').click();
  await setLockInSettings(a.page, LOCK_PASSWORD);
  await a.page.keyboard.press('Escape');

  // The second account, left without a lock.
  await openAccounts(a);
  await a.page.getByRole('menuitem', { name: 'Hesap ekle', exact: true }).click();
  const second = await registerInOnboarding(a.page, { address: server.address, name: 'İş' });
  work = { id: second.userId, name: 'İş' };
});

after(async () => {
  await browser?.close();
  await Promise.all([hostA, hostB].map((host) => host?.stop()));
  await server?.stop();
  await relay?.stop();
  if (keep) rmSync(keep, { recursive: true, force: true });
});

test('a fresh account opens its saved messages from the accounts menu, with header and composer', async () => {
  await openAccounts(a);
  await a.page.getByRole('menuitem', { name: 'Kayıtlı Mesajlar', exact: true }).click();
  await a.page.locator('.pane-header').filter({ hasText: 'Kayıtlı Mesajlar' }).waitFor();
  await a.page.locator('textarea.composer-field').waitFor();
  await shot(a, '07-saved-messages-fresh-account');
});

test('a settings write still out when the account changes lands on its own account', async () => {
  await openAccounts(a);
  const reloaded = a.page.waitForEvent('load', { timeout: 30_000 });
  // The write and the switch in one go: the switch waits for the write.
  await a.page.evaluate(() => {
    window.lumbrioTest.settingsStore.update({ accent: 'red' });
    [...document.querySelectorAll('.account-row')].find((row) => row.textContent.includes('Deniz')).click();
  });
  await reloaded;
  await lockField(a).waitFor({ timeout: 30_000 });
  await unlock(a);
  assert.notEqual((await a.page.evaluate(() => window.lumbrioTest.api.getSettings())).accent, 'red');
  await shot(a, '06-switch-during-write-stays');
});

test('locked, a call and a message notify with neither name nor words', async () => {
  await a.page.keyboard.press('Control+l');
  await lockField(a).waitFor();
  let from = hostA.windows.length;
  await b.page.evaluate(({ to, text }) => window.lumbrioTest.api.sendMessage(to, text, null, null, null, null), { to: a.id, text: 'Robin yazıyor' });
  await notified(hostA, NEUTRAL[0], from);

  from = hostA.windows.length;
  await callButton(b, 'Sesli arama').click();
  await ringLine(a).waitFor({ timeout: CALL_MS });
  await notified(hostA, NEUTRAL[1], from);
  const shown = await shownText(a);
  for (const text of [SECRET, 'Robin']) assert.equal(shown.includes(text), false, text);
  await shot(a, '01-locked-call-notification-neutral');
  await control(b, 'Kapat').click();
  await noCall(b);
  await ringLine(a).waitFor({ state: 'detached', timeout: CALL_MS });
});

test('locked, a call to the background account shows the line, and the unlock takes the call there', async () => {
  await openChat(b, work);
  const from = hostA.windows.length;
  await callButton(b, 'Sesli arama').click();
  await ringLine(a).waitFor({ timeout: CALL_MS });
  await notified(hostA, NEUTRAL[1], from);
  assert.equal(await lockField(a).isVisible(), true);
  await shot(a, '02-locked-background-account-call-line');

  const reloaded = a.page.waitForEvent('load', { timeout: 30_000 });
  await lockField(a).fill(LOCK_PASSWORD);
  await lockField(a).press('Enter');
  await reloaded;
  await status(a).filter({ hasText: 'Gelen sesli arama' }).waitFor({ timeout: CALL_MS });
  assert.equal((await a.page.evaluate(() => window.lumbrioTest.api.appState())).userId, work.id);
  await shot(a, '03-unlocked-call-shown');
  // The write of the switch before stayed here.
  assert.equal((await a.page.evaluate(() => window.lumbrioTest.api.getSettings())).accent, 'red');
  await control(a, 'Reddet').click();
  await Promise.all([noCall(a), noCall(b)]);
});

test('with its settings record damaged, the window starts locked and the right password opens it', async () => {
  await switchTo(a, 'Deniz');
  await lockField(a).waitFor({ timeout: 30_000 });
  await a.page.close();
  await hostA.stop();
  hostA = null;
  assert.equal(settingsRow(a.profile, 'damage'), 1);
  hostA = await startA();
  // A new origin: the page's own mark of the lock is gone as well.
  a.page = await openPage(hostA);
  await lockField(a).waitFor({ timeout: REGISTER_MS });
  await a.page.waitForFunction(() => window.lumbrioTest.lockStore.get().decided);
  assert.equal(await a.page.locator('.chat-row').count(), 0);
  const html = await pageText(a);
  for (const text of [SECRET, 'Robin']) assert.equal(html.includes(text), false, text);
  await shot(a, '05-damaged-record-never-unlocked');

  await unlock(a);
  await a.page.locator('.chat-row').filter({ hasText: 'Robin' }).first().waitFor({ timeout: 30_000 });
  await shot(a, '04-damaged-record-right-password-opens');
  // The record the lock opened is stored whole in place of the damaged byte.
  await a.page.evaluate(() => window.lumbrioTest.settingsStore.settled());
  assert.ok(settingsRow(a.profile, 'size') > 1);
});
