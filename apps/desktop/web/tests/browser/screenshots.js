// Screenshots of the main window, in Turkish and English, from the fixture
// page (real components over a fake back end) in Chromium: the shell, a
// toast, the corner menu, a confirmation over a dialog, every onboarding
// step, and the chat pane: every row kind with jumbo emoji and reactions,
// the message menu, the selection bar, the forward dialog, the calendar, a
// group, a group the user left and an announcement channel; the settings
// dialog's sections, the accounts menu and the lock screen.
//   node tests/browser/screenshots.js OUTPUT_FOLDER
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { EN } from '../../src/i18n/en/index.js';
import { startBrowser, within } from './harness.js';

// Steps before the picture: a Turkish button or menu text to press, or
// {click: selector, button} for anything else.
const menuOn = (id) => ({ click: `.message-list [data-id="${id}"] .bubble`, button: 'right' });
// [name, query, what to wait for, steps, {tall: the whole chat in one picture}]
const SCENES = [
  ['shell', {}, '.shell'],
  ['toast', { scene: 'toast' }, '.toast'],
  ['menu', { scene: 'menu' }, '.popup-menu'],
  ['confirm', { scene: 'confirm' }, '.confirm'],
  ['onboarding-language', { onboarding: '1', noLang: '1' }, '[data-step="lang"]'],
  ['onboarding-intro', { onboarding: '1' }, '[data-step="intro"]'],
  ['onboarding-slide4', { onboarding: '1' }, '[data-slide="4"]', ['Devam', 'Devam', 'Devam']],
  ['onboarding-new', { onboarding: '1' }, '[data-mode="new"]', ['Geç', 'Gelişmiş ayarlar']],
  ['onboarding-login', { onboarding: '1' }, '[data-mode="login"]', ['Giriş yap']],
  ['chat-rows', { chat: 'c1' }, '[data-id="a-failed"]', [], { tall: true }],
  ['chat', { chat: 'c1' }, '[data-id="a-failed"]'],
  ['message-menu', { chat: 'c1' }, '.popup-menu .quick-reactions', [menuOn('a-react')]],
  ['selection', { chat: 'c1' }, '.selection-bar', [menuOn('a-react'), 'Seç', { click: '.message-list [data-id="a-edited"] .bubble' }]],
  ['forward', { chat: 'c1' }, '.forward-list', [menuOn('a-react'), 'İlet…']],
  ['calendar', { chat: 'c1' }, '.calendar-foot .link-button', [{ click: '.day-separator' }]],
  ['group', { chat: 'g1' }, '[data-id="g-5"]', [], { tall: true }],
  ['left-group', { chat: 'gl' }, '.footer-notice'],
  ['announce', { chat: 'ga', ch: 'duyuru' }, '.footer-notice'],
  ['accounts-menu', {}, '.accounts-popup', [{ click: '.accounts-button' }]],
  ['lock', { scene: 'lock' }, '.lock-screen'],
  ...['account', 'privacy', 'notify', 'media', 'look', 'general', 'about'].map((section) => [
    `settings-${section}`,
    { scene: 'settings' },
    `.settings[data-open="${section}"]`,
    [{ click: `.settings-nav [data-section="${section}"]` }],
  ]),
];
const LANGUAGES = ['tr', 'en'];
const WIDTH = 1200;

async function press(page, lang, step) {
  if (typeof step === 'string') {
    const name = lang === 'en' ? EN.get(step) : step;
    await page.getByRole('button', { name, exact: true }).or(page.getByRole('menuitem', { name, exact: true })).first().click();
  } else {
    await page.locator(step.click).first().click({ button: step.button ?? 'left' });
  }
}

const output = resolve(process.argv[2] ?? 'screenshots');
mkdirSync(output, { recursive: true });
const root = fileURLToPath(new URL('../..', import.meta.url));
const server = await within(
  createServer({
    root,
    logLevel: 'warn',
    server: { host: '127.0.0.1', port: 0, strictPort: false },
    // The dependency scan reads JSX its own way; the modules are ESM as they stand.
    optimizeDeps: { noDiscovery: true },
  }).then((s) =>
    s.listen(),
  ),
  'vite start',
);
const browser = await startBrowser();
try {
  const base = server.resolvedUrls.local[0];
  const page = await browser.newPage();
  for (const lang of LANGUAGES) {
    for (const [name, { noLang, ...extra }, selector, steps = [], { tall = false } = {}] of SCENES) {
      const query = new URLSearchParams({ ...(noLang ? {} : { dil: lang }), ...extra });
      if (noLang && lang !== LANGUAGES[0]) continue; // the language step is the same in both
      await page.setViewportSize({ width: WIDTH, height: tall ? 2200 : 780 });
      await page.goto(`${base}tests/fixture/index.html?${query}`);
      for (const step of steps) await press(page, lang, step);
      await page.locator(selector).waitFor();
      if (!noLang) await page.waitForFunction((l) => document.documentElement.lang === l, lang);
      const file = join(output, noLang ? `${name}.png` : `${lang}-${name}.png`);
      await page.screenshot({ path: file, animations: 'disabled' });
      console.log(file);
    }
  }
} finally {
  await browser.close();
  await server.close();
}
