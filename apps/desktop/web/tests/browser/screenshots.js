// Screenshots of the main window's shared pieces, in Turkish and English:
// the shell, a toast, the corner menu and a confirmation over a dialog, from
// the fixture page (real components over a fake back end) in Chromium.
//   node tests/browser/screenshots.js OUTPUT_FOLDER
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { startBrowser, within } from './harness.js';

const SCENES = [
  ['shell', null, '.shell'],
  ['toast', 'toast', '.toast'],
  ['menu', 'menu', '.popup-menu'],
  ['confirm', 'confirm', '.confirm'],
];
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
    for (const [name, scene, selector] of SCENES) {
      const query = new URLSearchParams({ dil: lang, ...(scene ? { scene } : {}) });
      await page.goto(`${base}tests/fixture/index.html?${query}`);
      await page.locator(selector).waitFor();
      await page.waitForFunction((l) => document.documentElement.lang === l, lang);
      const file = join(output, `${lang}-${name}.png`);
      await page.screenshot({ path: file, animations: 'disabled' });
      console.log(file);
    }
  }
} finally {
  await browser.close();
  await server.close();
}
