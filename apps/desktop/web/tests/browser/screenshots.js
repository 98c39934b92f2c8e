// Screenshots of the main window's shared pieces, in Turkish and English:
// the shell, a toast, the corner menu, a confirmation over a dialog and every
// onboarding step, from the fixture page (real components over a fake back
// end) in Chromium.
//   node tests/browser/screenshots.js OUTPUT_FOLDER
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { startBrowser, within } from './harness.js';

// [name, query, what to wait for, button texts (Turkish) to press first]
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
];
const ENGLISH = { Devam: 'Continue', Geç: 'Skip', 'Gelişmiş ayarlar': 'Advanced settings', 'Giriş yap': 'Log in' };
const LANGUAGES = ['tr', 'en'];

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
  await page.setViewportSize({ width: 1200, height: 780 });
  for (const lang of LANGUAGES) {
    for (const [name, { noLang, ...extra }, selector, presses = []] of SCENES) {
      const query = new URLSearchParams({ ...(noLang ? {} : { dil: lang }), ...extra });
      if (noLang && lang !== LANGUAGES[0]) continue; // the language step is the same in both
      await page.goto(`${base}tests/fixture/index.html?${query}`);
      for (const text of presses) {
        await page.getByRole('button', { name: lang === 'en' ? ENGLISH[text] : text, exact: true }).first().click();
      }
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
