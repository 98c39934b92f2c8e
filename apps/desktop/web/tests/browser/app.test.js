// The front end as built, in Chromium, against `lumbrio-headless` with the
// program's command table and a fresh profile.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { openApp, startBrowser, startHost } from './harness.js';

const BACKEND_COMMANDS = JSON.parse(readFileSync(new URL('../unit/backend_commands.json', import.meta.url), 'utf8'));
// Commands that change the host itself when they succeed.
const CHANGES_THE_HOST = new Set(['account_add']);

let host;
let browser;

before(async () => {
  host = await startHost();
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

// The front-end files the page asked for, by name without their hash.
function chunksOf(page) {
  const chunks = new Set();
  page.on('request', (request) => {
    const match = /\/assets\/([A-Za-z_]+)-[\w-]+\.js$/.exec(new URL(request.url()).pathname);
    if (match) chunks.add(match[1]);
  });
  return chunks;
}

test('every command of the back end answers through the socket', async () => {
  const page = await openApp(browser, host.url);
  const answers = await page.evaluate(
    async (commands) => {
      const { transport } = window.lumbrioTest;
      const settle = (promise) => promise.then(() => null, (error) => error);
      return Promise.all(
        commands.map(async ({ name, headers }) => [
          name,
          await settle(headers ? transport.invokeRaw(name, new Uint8Array(0), {}) : transport.invoke(name, {})),
        ]),
      );
    },
    BACKEND_COMMANDS.filter(({ name }) => !CHANGES_THE_HOST.has(name)),
  );
  const notFound = answers.filter(([, error]) => typeof error === 'string' && / not found$/.test(error));
  assert.deepEqual(notFound, []);
  // Every command has its body: each answers its own way.
  const answerOf = new Map(answers);
  assert.equal(answerOf.get('call_window_focus'), null, 'no call window: nothing to focus, and no error');
  assert.equal(answerOf.get('get_settings'), null);
  assert.equal(
    answerOf.get('set_settings'),
    'invalid args `settings` for command `set_settings`: command set_settings missing required key settings',
  );
  assert.equal(
    await page.evaluate(() => window.lumbrioTest.transport.invoke('App_state').catch((error) => error)),
    'Command App_state not found',
  );
  await page.close();
});

test('settings go to the profile and come back', async () => {
  const page = await openApp(browser, host.url);
  const [stored, readBack] = await page.evaluate(async () => {
    const { api } = window.lumbrioTest;
    const changed = { ...(await api.getSettings()), theme: 'light', micGain: 1.5, storyList: ['ABCD1234EFGH'] };
    await api.setSettings(changed);
    return [changed, await api.getSettings()];
  });
  assert.deepEqual(readBack, stored);
  await page.close();
});

test('the call window loads no main-window chunk', async () => {
  const page = await browser.newPage();
  const chunks = chunksOf(page);
  await page.goto(`${host.url}#kamera`);
  await page.locator('.camera-window').waitFor({ state: 'attached' });
  assert.ok(chunks.has('CameraWindow'));
  assert.ok(!chunks.has('App') && !chunks.has('Onboarding'), [...chunks].join(', '));
  await page.close();
});

test('only English loads the dictionary', async () => {
  const page = await browser.newPage();
  const chunks = chunksOf(page);
  await page.goto(host.url);
  await page.locator('.onboarding').waitFor({ state: 'attached' });
  assert.ok(chunks.has('App'));
  assert.ok(!chunks.has('en'), [...chunks].join(', '));
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'tr');

  await page.evaluate(() => localStorage.setItem('dil', 'en'));
  chunks.clear();
  await page.reload();
  await page.locator('.onboarding').waitFor({ state: 'attached' });
  assert.ok(chunks.has('en'), [...chunks].join(', '));
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  await page.evaluate(() => localStorage.removeItem('dil'));
  await page.close();
});

test('adding an account reloads the page', async () => {
  const page = await openApp(browser, host.url);
  // The page hears "account-switched" once its app has started (the events
  // are wired before the start-up asks for the app's state): an event before
  // that is no one's, and a slow machine gets there well after the transport.
  await page.waitForFunction(() => window.lumbrioTest?.mainStore?.get().app != null, null, { timeout: 90_000 });
  await page.evaluate(() => {
    window.notReloaded = true;
    // The page reloads on "account-switched", perhaps before the answer is in.
    window.lumbrioTest.api.accountAdd().catch(() => {});
  });
  // An account's set-up and the page's reload can take well over 15 s on a two-core machine.
  await page.waitForFunction(() => window.notReloaded === undefined && window.lumbrioTest?.api !== undefined, null, {
    timeout: 90_000,
  });
  // A profile that is not registered yet is the one to add: no second one is made.
  const accounts = await page.evaluate(() => window.lumbrioTest.api.accountsList());
  assert.deepEqual(
    accounts.map(({ profile, active }) => [profile, active]),
    [['t-default', true]],
  );
  await page.close();
});
