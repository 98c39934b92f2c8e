// What a closed screen keeps: each screen opened and closed ten times in
// Debian's Chromium against the real test host, with the page's JavaScript
// heap, DOM nodes, event listeners and live object URLs (after a garbage
// collection) and the memory of the browser's and the host's processes
// (PSS) before and after, then the whole program against its rest.
//   build/bench/web/bench_web_screens_memory [rounds, default 10]
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gif } from '../../apps/desktop/web/tests/browser/pictures.js';
import { openApp, sendFromMediaComposer, startBrowser, startHost, startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { LIVE_URLS } from './live_urls.js';
import { browserPid, pssOf } from './process_memory.js';

const ROUNDS = Number(process.argv[2] ?? 10);
const PICTURES = 30;

/** The host's process: the test host's program running with home folder `home`. */
function hostPid(home) {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (!readFileSync(`/proc/${name}/cmdline`, 'utf8').startsWith(process.env.LUMBRIO_HEADLESS)) continue;
      if (readFileSync(`/proc/${name}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) return Number(name);
    } catch {
      // Gone meanwhile, or not ours.
    }
  }
  return null;
}

const server = await startTestServer();
const [host, browser] = await Promise.all([startHost(), startBrowser()]);
const files = mkdtempSync(join(tmpdir(), 'lumbrio-bench-pictures-'));
try {
  const context = browser.context;
  await context.addInitScript(LIVE_URLS);
  const page = await openApp(browser, host.url);
  await page.setViewportSize({ width: 1100, height: 720 });
  await page.evaluate(() => localStorage.setItem('dil', 'tr'));
  await page.evaluate((address) => window.lumbrioTest.api.register('Deniz', address), server.address);
  const me = await page.evaluate(() => window.lumbrioTest.api.appState());
  // A group with pictures for its shared media, and a story of one's own.
  const paths = Array.from({ length: PICTURES }, (_, i) => {
    const path = join(files, `resim-${i}.gif`);
    writeFileSync(path, gif(64, 48, [(i * 37) % 256, 90, 160]));
    return path;
  });
  const { group, story } = await within(
    page.evaluate(async () => {
      const { api } = window.lumbrioTest;
      const made = await api.createGroup('Grup', ['Q0000000001Z']);
      for (let i = 0; i < 40; i++) await api.sendMessage(made.userId, `Mesaj ${i + 1}`, null, null, null, null);
      await api.openConversation('Q0000000002Z', null);
      await api.sendMessage('Q0000000002Z', 'Merhaba', null, null, null, null);
      // Shared with nobody when no contact answered yet: the viewer is then left out.
      const story = await api.postStoryText('Merhaba', '#7c6cff').then(() => true, () => false);
      return { group: made.userId, story };
    }),
    'filling the group',
    120_000,
  );
  await page.reload();
  await page.locator('.shell').waitFor();
  await page.locator(`.chat-row[data-conv="${group}"]`).click();
  await page.locator('.message-list .bubble-row').filter({ hasText: 'Mesaj 40' }).waitFor();
  // The pictures as the user gives them: dropped on the window, sent from the media composer.
  for (let from = 0; from < PICTURES; from += 10) {
    await host.drop(paths.slice(from, from + 10));
    await sendFromMediaComposer({ page });
  }

  const cdp = await context.newCDPSession(page);
  const chromium = browserPid(browser.profile);
  const backEnd = hostPid(host.home);
  const measure = async () => {
    for (let i = 0; i < 3; i++) await cdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    const dom = await cdp.send('Memory.getDOMCounters');
    const urls = await page.evaluate(() => window.benchLiveUrls());
    const pss = (pssOf(chromium).kb + (backEnd ? pssOf(backEnd).kb : 0)) / 1024;
    return { heapMb: usedSize / 2 ** 20, nodes: dom.nodes, listeners: dom.jsEventListeners, urls, pssMb: pss };
  };
  const dialog = (name) => ({
    open: async () => {
      await page.evaluate((n) => window.lumbrioTest.mainStore.setModal(n), name);
      await page.locator('.overlay').first().waitFor();
      // Whatever the dialog loads and draws first (the shared media's tiles, a picker's grid) settles.
      await page.waitForTimeout(0);
    },
    close: async () => {
      await page.keyboard.press('Escape');
      await page.locator('.overlay').waitFor({ state: 'detached' });
    },
  });
  const clicked = (button, shown) => ({
    open: async () => {
      await page.locator(button).click();
      await page.locator(shown).first().waitFor();
    },
    close: async () => {
      await page.keyboard.press('Escape');
      await page.locator(shown).waitFor({ state: 'detached' });
    },
  });
  const storyViewer = {
    open: async () => {
      await page.evaluate((id) => window.lumbrioTest.mainStore.set({ storyOpen: id }), me.userId);
      await page.locator('.story-viewer').waitFor();
    },
    close: async () => {
      await page.keyboard.press('Escape');
      await page.locator('.story-viewer').waitFor({ state: 'detached' });
    },
  };
  const screens = {
    settings: dialog('settings'),
    'add person': dialog('new'),
    'new group': dialog('newgroup'),
    'group info + shared media': {
      open: async () => {
        await dialog('contact').open();
        await page.locator('.overlay .media-tile img').first().waitFor();
      },
      close: dialog('contact').close,
    },
    'picture viewer': {
      open: async () => {
        await page.locator('.message-list .bubble-row img').last().click();
        await page.locator('.viewer img').first().waitFor();
      },
      close: async () => {
        await page.keyboard.press('Escape');
        await page.locator('.viewer').waitFor({ state: 'detached' });
      },
    },
    'safety number': dialog('safety'),
    'text story': dialog('story-text'),
    'emoji picker': clicked('.emoji-button', '.picker'),
    'accounts menu': clicked('.accounts-button', '.accounts-popup'),
    ...(story ? { 'story viewer': storyViewer } : {}),
    'message menu + forward': {
      open: async () => {
        await page.locator('.message-list .bubble-row').last().click({ button: 'right' });
        await page.getByRole('menuitem', { name: 'İlet…', exact: true }).click();
        await page.locator('.forward-row').first().waitFor();
      },
      close: async () => {
        await page.keyboard.press('Escape');
        await page.locator('.forward-row').first().waitFor({ state: 'detached' });
      },
    },
  };

  const line = (label, a, b) =>
    console.log(
      `${label.padEnd(28)} heap ${(b.heapMb - a.heapMb).toFixed(2).padStart(6)} MB  nodes ${String(b.nodes - a.nodes).padStart(6)}  listeners ${String(b.listeners - a.listeners).padStart(5)}  object URLs ${String(b.urls - a.urls).padStart(4)}  PSS ${(b.pssMb - a.pssMb).toFixed(1).padStart(6)} MB`,
    );
  const rest = await measure();
  const drawn = await page.evaluate(() => ({ elements: document.getElementsByTagName('*').length, tiles: document.querySelectorAll('img').length }));
  console.log(`at rest: heap ${rest.heapMb.toFixed(1)} MB, ${rest.nodes} nodes, ${rest.listeners} listeners, ${rest.urls} object URLs, PSS ${rest.pssMb.toFixed(0)} MB (Chromium and the test host); ${drawn.elements} elements, ${drawn.tiles} pictures drawn`);
  // Every screen once: what a first opening loads and keeps for good (its code, the picture cache) is not growth.
  for (const [name, screen] of Object.entries(screens)) {
    await within(screen.open(), `opening ${name}`);
    await within(screen.close(), `closing ${name}`);
  }
  const warm = await measure();
  line('each screen once', rest, warm);
  console.log(`growth over ${ROUNDS} openings and closings of each screen, after a first one:`);
  let before = warm;
  for (const [name, screen] of Object.entries(screens)) {
    for (let i = 0; i < ROUNDS; i++) {
      await within(screen.open(), `opening ${name}`);
      await within(screen.close(), `closing ${name}`);
    }
    const now = await measure();
    line(name, before, now);
    before = now;
  }
  line('all, against the first round', warm, before);
  line('all, against rest', rest, before);
  console.log('(goal: within 50 MB of rest after every screen was closed)');
} finally {
  await browser.close();
  await host.stop();
  await server.stop();
  rmSync(files, { recursive: true, force: true });
}
