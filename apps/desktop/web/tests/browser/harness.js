// What every browser test stands on: a `lumbrio-headless` of its own over
// throw-away folders, and Debian's Chromium with a fresh profile, driven by
// playwright-core. Every wait is bounded; nothing waits for real time to pass.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

export const STEP_MS = 15_000;

const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
// Calls: fake camera and microphone, granted without a prompt; sound without a gesture, as in the program.
const MEDIA_FLAGS = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required'];

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it)`);
  return value;
}

/** Rejects when `promise` has not settled within `ms`. */
export function within(promise, what, ms = STEP_MS) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no result within ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

function tempDir(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

/**
 * Starts the test host with its own home and data folders. Resolves with its
 * first line ({url, origin, token}), `home` and `stop()`, and its shell's
 * dialogs: `answerDialog({paths, ok})` answers the next file dialog or message
 * box (the host waits for it; an empty answer cancels), `drop(paths)` drops
 * files on the window, `asked` lists every dialog asked ({kind, title,
 * filters, name, text}) and `nextAsked()` waits for the next one; `windows`
 * lists every window request of its shell ("call_window_open video=true
 * ringing=false", "show_main_window", "notification {title} | {body}", …;
 * the kamera window is made only with `--call-window`) and
 * `windowAsked(line, from)` waits for one.
 */
export async function startHost({ args = [], env = {} } = {}) {
  const home = tempDir('lumbrio-host-');
  const child = spawn(required('LUMBRIO_HEADLESS'), args, {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: {
      PATH: process.env.PATH,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_STATE_HOME: join(home, 'state'),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: join(home, 'cache'),
      KELVAROSSA_DATA_DIR: join(home, 'profiles'),
      SPDLOG_LEVEL: 'warn',
      ...env,
    },
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const lines = createInterface({ input: child.stdout });
  const first = new Promise((resolve, reject) => {
    lines.once('line', (line) => resolve(JSON.parse(line)));
    exited.then(({ code }) => reject(new Error(`lumbrio-headless exited with ${code} before its first line`)));
  });
  const asked = [];
  const windows = [];
  const waiters = { asked: [], done: new Map(), windows: [] };
  let sent = 0;
  lines.on('line', (line) => {
    let value;
    try {
      value = JSON.parse(line);
    } catch {
      return;
    }
    if (value.asked) {
      asked.push(value.asked);
      waiters.asked.splice(0).forEach((resolve) => resolve(value.asked));
    } else if (typeof value.window === 'string') {
      windows.push(value.window);
      waiters.windows.splice(0).forEach((check) => check());
    } else if (typeof value.done === 'number') {
      waiters.done.get(value.done)?.();
      waiters.done.delete(value.done);
    }
  });
  // One control line; resolves once the host has acted on it.
  const control = (value) => {
    const n = ++sent;
    const done = new Promise((resolve) => waiters.done.set(n, resolve));
    child.stdin.write(JSON.stringify(value) + '\n');
    return within(done, 'lumbrio-headless control line');
  };
  let info;
  try {
    info = await within(first, 'lumbrio-headless start');
  } catch (error) {
    child.kill('SIGKILL');
    rmSync(home, { recursive: true, force: true });
    throw error;
  }
  return {
    ...info,
    home,
    asked,
    answerDialog: (answer = {}) => control({ answer }),
    drop: (paths) => control({ drop: paths }),
    nextAsked: () => within(new Promise((resolve) => waiters.asked.push(resolve)), 'a dialog asked'),
    windows,
    /** Waits until the shell logged the window request `line` at or after index `from` of `windows`; resolves to its index. */
    windowAsked(line, from = 0) {
      const found = () => windows.indexOf(line, from);
      return within(
        new Promise((resolve) => {
          const check = () => (found() >= 0 ? resolve(found()) : waiters.windows.push(check));
          check();
        }),
        `the window request "${line}"`,
      );
    },
    async stop() {
      lines.close();
      child.stdin.end();
      child.kill('SIGTERM');
      const end = await within(exited, 'lumbrio-headless exit').catch((error) => {
        child.kill('SIGKILL');
        throw error;
      });
      rmSync(home, { recursive: true, force: true });
      return end;
    },
  };
}

/**
 * Chromium on a fresh profile folder (with fake media devices for calls; the
 * fake microphone plays `audioFile`, a WAV, when given; `gl` gives WebGL
 * through SwiftShader, which the background blur's model needs); `close()`
 * removes it again.
 */
export async function startBrowser({ media = false, audioFile = null, gl = false } = {}) {
  const profile = tempDir('lumbrio-chromium-');
  let args = media ? [...CHROMIUM_FLAGS, ...MEDIA_FLAGS] : CHROMIUM_FLAGS;
  if (audioFile) args = [...args, `--use-file-for-fake-audio-capture=${audioFile}`];
  if (gl) args = [...args.filter((flag) => flag !== '--disable-gpu'), '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  const context = await within(
    chromium.launchPersistentContext(profile, {
      executablePath: process.env.LUMBRIO_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args,
      timeout: STEP_MS,
    }),
    'chromium start',
  );
  context.setDefaultTimeout(STEP_MS);
  return {
    context,
    profile,
    async newPage() {
      return context.newPage();
    },
    async close() {
      await within(context.close(), 'chromium exit');
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Opens `url` and waits for the page's test hooks (the transport is up). */
export async function openApp(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.lumbrioTest?.transport !== undefined);
  return page;
}

/** Every command `page` sends over its bridge socket from now on, in order, across reloads (a live array). */
export function recordCommands(page) {
  const commands = [];
  page.on('websocket', (socket) =>
    socket.on('framesent', ({ payload }) => {
      if (typeof payload === 'string' && payload.startsWith('{')) commands.push(JSON.parse(payload));
    }),
  );
  return commands;
}

/**
 * Starts the loopback test server with `args`; resolves with its pinned
 * `address`, `command(line)` (a line to its standard input) and `stop()`.
 */
export async function startTestServer({ args = [] } = {}) {
  const child = spawn(required('LUMBRIO_TEST_SERVER'), args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  const lines = createInterface({ input: child.stdout });
  const address = new Promise((resolve, reject) => {
    lines.on('line', (line) => {
      if (line.startsWith('address: ')) resolve(line.slice('address: '.length).trim());
    });
    exited.then((code) => reject(new Error(`lumbrio-test-server exited with ${code} before its address`)));
  });
  try {
    return {
      address: await within(address, 'lumbrio-test-server start'),
      command: (line) => new Promise((resolve) => child.stdin.write(line + '\n', resolve)),
      async stop() {
        lines.close();
        child.stdin.end();
        child.kill('SIGTERM');
        await within(exited, 'lumbrio-test-server exit').catch(() => child.kill('SIGKILL'));
      },
    };
  } catch (error) {
    child.kill('SIGKILL');
    throw error;
  }
}


const ONBOARDING = {
  tr: { skip: 'Geç', advanced: 'Gelişmiş ayarlar', create: 'Hesap oluştur' },
  en: { skip: 'Skip', advanced: 'Advanced settings', create: 'Create account' },
};
export const REGISTER_MS = 60_000;

/**
 * Registers `name` at the test server `address` through the onboarding the
 * page shows (choosing `lang` when it asks); resolves with the app state.
 */
export async function registerInOnboarding(page, { address, name, lang = 'tr' }) {
  const texts = ONBOARDING[lang];
  const button = (label) => page.getByRole('button', { name: label, exact: true });
  const card = page.locator('.onb-card');
  await card.waitFor();
  if ((await card.getAttribute('data-step')) === 'lang') await page.locator(`[data-lang="${lang}"]`).click();
  await button(texts.skip).click();
  await button(texts.advanced).click();
  await page.locator('input.server').fill(address);
  await page.locator('input.name').fill(name);
  await button(texts.create).click();
  await page.locator('.shell').waitFor({ timeout: REGISTER_MS });
  return page.evaluate(() => window.lumbrioTest.api.appState());
}

/**
 * A person on `host`, registered at the test server `address` through the
 * command table (the onboarding has its own test), its page reloaded in
 * `lang`: {page, host, id, name, commands} (`recordCommands` since the reload).
 */
export async function registeredPage(browser, host, { address, name, lang }) {
  const page = await openApp(browser, host.url);
  await page.setViewportSize({ width: 1100, height: 720 });
  const commands = recordCommands(page);
  await page.evaluate((l) => localStorage.setItem('dil', l), lang);
  await page.evaluate(([n, at]) => window.lumbrioTest.api.register(n, at), [name, address]);
  await page.reload();
  await page.locator('.shell').waitFor({ timeout: REGISTER_MS });
  const app = await page.evaluate(() => window.lumbrioTest.api.appState());
  return { page, host, id: app.userId, name, commands };
}

/**
 * One test server, two hosts and one browser (`browser`: the options of
 * `startBrowser`), with `a` (Turkish) and `b` (English) registered on them
 * ({page, host, id, name}), and a scratch folder for the files the tests
 * choose (`onDisk(name, bytes)` gives the path).
 * `stop()` ends whatever was started, also after a failed start.
 */
export async function startTwoPeople({ a = 'Deniz', b = 'Robin', browser = {} } = {}) {
  const pair = {
    disk: tempDir('lumbrio-files-'),
    onDisk(name, bytes) {
      const path = join(pair.disk, name);
      writeFileSync(path, bytes);
      return path;
    },
    async stop() {
      await pair.browser?.close();
      await Promise.all((pair.hosts ?? []).map((host) => host.stop()));
      await pair.server?.stop();
      rmSync(pair.disk, { recursive: true, force: true });
    },
  };
  try {
    pair.server = await startTestServer();
    pair.hosts = await Promise.all([startHost(), startHost()]);
    pair.browser = await startBrowser(browser);
    [pair.a, pair.b] = await Promise.all([
      registeredPage(pair.browser, pair.hosts[0], { address: pair.server.address, name: a, lang: 'tr' }),
      registeredPage(pair.browser, pair.hosts[1], { address: pair.server.address, name: b, lang: 'en' }),
    ]);
    return pair;
  } catch (error) {
    await pair.stop();
    throw error;
  }
}

/** Opens the chat of `who` with `other` (both of `startTwoPeople`) through the command table, and waits for its composer. */
export async function openChat(who, other) {
  await who.page.evaluate(async (id) => {
    const { api, mainStore } = window.lumbrioTest;
    mainStore.onContact(await api.openConversation(id, null));
    await mainStore.open(id);
  }, other.id);
  await who.page.locator('textarea.composer-field').waitFor();
}

/** Files chosen, dropped or pasted open the media composer first: sends them from there (Turkish page). */
export async function sendFromMediaComposer(who) {
  const composer = who.page.locator('.media-composer');
  await composer.locator('.spinner').waitFor({ state: 'detached' });
  await composer.getByRole('button', { name: 'Gönder (Enter)' }).click();
  await composer.waitFor({ state: 'detached' });
}

/**
 * Sets the app lock `password` in the privacy section of the settings
 * dialog (open at that section), in Turkish, as the user does; resolves once
 * the page said it is on.
 */
export async function setLockInSettings(page, password) {
  const block = page.locator('[data-block="lock"]');
  await block.getByRole('button', { name: 'Parola belirle', exact: true }).click();
  await block.getByPlaceholder('Yeni parola', { exact: true }).fill(password);
  await block.getByPlaceholder('Yeni parola (tekrar)', { exact: true }).fill(password);
  await block.getByRole('button', { name: 'Kaydet', exact: true }).click();
  await page.locator('.toast').filter({ hasText: 'Uygulama kilidi açıldı' }).waitFor();
}
