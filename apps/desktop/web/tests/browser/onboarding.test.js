// A new user from the first start: the language, the introduction and the
// account form in Chromium against `lumbrio-headless` and the test server.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { EN } from '../../src/i18n/en/index.js';
import { openApp, startBrowser, startHost, startTestServer } from './harness.js';

let server;
let host;
let browser;
let page;

before(async () => {
  server = await startTestServer();
  host = await startHost();
  browser = await startBrowser();
  page = await openApp(browser, host.url);
});

after(async () => {
  await browser?.close();
  await host?.stop();
  await server?.stop();
});

const card = () => page.locator('.onb-card');
const step = () => card().evaluate((el) => [el.dataset.step, el.dataset.mode ?? null]);
const button = (name) => page.getByRole('button', { name, exact: true });
const reloaded = () => page.waitForFunction(() => window.lumbrioTest?.api !== undefined && window.stillHere === undefined);

test('the language step first, then English after the reload', async () => {
  await card().waitFor();
  assert.deepEqual(await step(), ['lang', null]);
  await page.evaluate(() => (window.stillHere = true));
  await page.locator('[data-lang="en"]').click();
  await reloaded();
  await card().waitFor();
  assert.deepEqual(await step(), ['intro', null]);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  await button('Skip').click();
  assert.deepEqual(await step(), ['form', 'new']);
});

test('a wrong pin is a translated error; the form keeps its inputs', async () => {
  const wrong = server.address.replace(/#sha256=\w+/, '#sha256=' + '0'.repeat(64));
  await button('Advanced settings').click();
  await page.locator('input.server').fill(wrong);
  await page.locator('input.name').fill('Deniz');
  await button('Create account').click();
  const error = page.locator('.form-error');
  await error.waitFor();
  const expected = [EN.get('sunucuya bağlanılamadı'), EN.get('sunucu sertifikası beklenen parmak iziyle eşleşmiyor (araya girilmiş olabilir)')];
  assert.equal(await error.textContent(), expected.join(': '));
  assert.equal(await page.locator('input.name').inputValue(), 'Deniz');
  assert.equal(await page.locator('input.server').inputValue(), wrong);
  assert.equal(await button('Create account').isEnabled(), true);
});

test('creating the account shows the spinner, then the shell', async () => {
  await page.locator('input.server').fill(`  ${server.address}  `);
  await page.evaluate(() => {
    window.sawSpinner = false;
    new MutationObserver(() => {
      if (document.querySelector('button[type="submit"] .spinner')) window.sawSpinner = true;
    }).observe(document.body, { subtree: true, childList: true });
  });
  await button('Create account').click();
  await page.locator('.shell').waitFor({ timeout: 60_000 });
  assert.equal(await page.evaluate(() => window.sawSpinner), true);
  const app = await page.evaluate(() => window.lumbrioTest.api.appState());
  assert.equal(app.registered, true);
  assert.equal(app.name, 'Deniz');
  // The server lists the new user: it finds it by its id.
  const found = await page.evaluate((id) => window.lumbrioTest.api.lookup(id), app.userId);
  assert.equal(found.userId, app.userId);
});

test('a second, empty profile: the back button discards it and returns to the first', async () => {
  const first = await page.evaluate(() => window.lumbrioTest.api.appState());
  await page.evaluate(() => {
    window.stillHere = true;
    window.lumbrioTest.api.accountAdd().catch(() => {});
  });
  await reloaded();
  await card().waitFor();
  const back = page.locator('.onb-back');
  await back.waitFor();
  assert.equal(await back.textContent(), '← Cancel, back to my account');
  await page.evaluate(() => (window.stillHere = true));
  await back.click();
  await reloaded();
  await page.locator('.shell').waitFor();
  const now = await page.evaluate(() => window.lumbrioTest.api.appState());
  assert.equal(now.userId, first.userId);
  const accounts = await page.evaluate(() => window.lumbrioTest.api.accountsList());
  assert.equal(accounts.length, 1);
});
