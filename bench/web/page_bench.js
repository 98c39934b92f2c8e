// What the front-end benchmarks share: Vite serving the front end's sources,
// Debian's Chromium on the fixture page, one measuring function run in the
// page, and the report of each figure beside its plain counterpart.
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { startBrowser, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { limitPage } from './page_limits.js';

const webDir = fileURLToPath(new URL('../../apps/desktop/web/', import.meta.url));
const { createServer } = await import(pathToFileURL(createRequire(webDir + 'package.json').resolve('vite')).href);

/**
 * Runs `use(page, url, browser)` on the fixture page (its address with
 * `query`) served by Vite in Chromium (started with `browserOptions`).
 */
export async function withFixturePage(query, use, browserOptions = {}) {
  const server = await within(
    createServer({
      root: webDir,
      // The front end's own settings (JSX, the blur's runtime files), from wherever this runs.
      configFile: webDir + 'vite.config.js',
      logLevel: 'warn',
      server: { host: '127.0.0.1', port: 0, strictPort: false },
      optimizeDeps: { noDiscovery: true },
    }).then((s) => s.listen()),
    'vite start',
  );
  const browser = await startBrowser(browserOptions);
  try {
    const page = limitPage(await browser.newPage(), 'the fixture page');
    await page.setViewportSize({ width: 1200, height: 800 });
    const url = `${server.resolvedUrls.local[0]}tests/fixture/index.html${query}`;
    await page.goto(url);
    return await use(page, url, browser);
  } finally {
    await browser.close();
    await server.close();
  }
}

// `ready(arg)` and `measure(arg)` run in the page; `measure` answers
// { rows, [key]: { list, plain } } for every key of `goals`.
export async function runPageBench({ query = '', ready, measure, arg, title, goals }) {
  await withFixturePage(query, async (page) => {
    await page.waitForFunction(ready, arg, { timeout: 60_000 });
    const result = await page.evaluate(measure, arg);
    console.log(title(result.rows));
    for (const [key, goal] of Object.entries(goals)) {
      const { list, plain } = result[key];
      const ratio = list / Math.max(plain, 0.01);
      console.log(`${key.padEnd(7)} ${list.toFixed(2).padStart(8)} ${plain.toFixed(2).padStart(8)}  ${ratio.toFixed(2)}x  (≤ ${goal}x)`);
    }
  });
}
