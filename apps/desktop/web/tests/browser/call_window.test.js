// The call in its own window: A's host makes the kamera window when asked
// (`--call-window`) and the test opens that window's page beside A's main
// page; B takes the call in the main window. The local link between A's two
// pages, like the call itself, may use every address the machine has, so
// the file runs only inside a network namespace of its own (loopback and a
// veth pair) and starts itself again in there; without one it says so and
// skips.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callButton, control, insideOwnNamespace, openCallWindow, startDirectPair, status } from './call_rig.js';
import { within } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'call_window');
const CALL_MS = 30_000;
const LOCK_PASSWORD = 'kilit-1234';

if (insideOwnNamespace(import.meta.url, 'the call window, in a network namespace of its own')) {
  let pair;
  let browser;
  let a;
  let b;
  let win;

  const shot = (page, stage) => page.screenshot({ path: join(SHOTS, `${stage}.png`), animations: 'disabled' });
  const button = (title) => win.locator(`.camera-window button[title="${title}"]`);
  const engine = (who) => who.page.evaluate(() => window.lumbrioTest.callStore.get().call);
  const windowOpen = (who) => who.page.evaluate(() => window.lumbrioTest.callWindowStore.get().open);
  /** Decoded frames of the window's big video, and its width. */
  const bigVideo = () =>
    win.evaluate(() => {
      const video = document.querySelector('video.cam-big');
      return video ? { width: video.videoWidth, frames: video.getVideoPlaybackQuality().totalVideoFrames } : null;
    });

  before(async () => {
    mkdirSync(SHOTS, { recursive: true });
    pair = await startDirectPair({ argsA: ['--call-window'] });
    ({ a, b, browser } = pair);
  });

  after(async () => {
    await pair?.stop();
  });

  test('A calls in the call window: it shows B and the video, and controls the call', async () => {
    const from = a.host.windows.length;
    await callButton(a, 'Görüntülü arama').click();
    await a.host.windowAsked('call_window_open video=true ringing=false', from);
    win = await openCallWindow(browser, a);
    await win.locator('.cam-status').filter({ hasText: 'Çalıyor…' }).waitFor({ timeout: CALL_MS });
    assert.equal(await windowOpen(a), true);
    await a.page.locator('.call-pill').waitFor(); // the main window keeps only the pill
    await shot(win, '01-window');

    await control(b, 'Görüntülü yanıtla').click();
    await status(b).filter({ hasText: /^\d+:\d\d$/ }).waitFor({ timeout: CALL_MS });
    await win.locator('video.cam-big').waitFor({ timeout: CALL_MS });
    // B's name came with the answer (its profile), and the next snapshot has it.
    await win.locator('.cam-over').filter({ hasText: 'Robin' }).waitFor({ timeout: CALL_MS });
    await within(
      (async () => {
        while (!((await bigVideo())?.width > 0)) await new Promise((resolve) => setTimeout(resolve, 200));
      })(),
      'the remote video in the window',
      CALL_MS,
    );
    const first = await bigVideo();
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const second = await bigVideo();
    assert.ok(second.frames > first.frames, `the window's frames rise: ${JSON.stringify([first, second])}`);
    await shot(win, '02-video');

    await button('Sessize al').click();
    await b.page.locator('.call-notice').filter({ hasText: 'Deniz mikrofonunu kapattı' }).waitFor({ timeout: CALL_MS });
    assert.equal((await engine(a)).muted, true);
    await button('Mikrofonu aç').waitFor();
    await shot(win, '03-muted');

    let mark = a.host.windows.length;
    await button('Küçük kutuya al').click();
    await a.host.windowAsked('call_window_compact on=true w=360 h=225 top=true', mark);
    await win.locator('.cam-compact video').waitFor();
    await shot(win, '04-compact');
    mark = a.host.windows.length;
    await win.locator('.cam-compact').click({ position: { x: 20, y: 120 } });
    await a.host.windowAsked('call_window_compact on=false w=900 h=620 top=false', mark);
    await win.locator('.cam-normal').waitFor();
  });

  test('a lock takes the window away and leaves the call on; the unlock brings the window back', async () => {
    // A lock record as the lock itself writes it (the back end takes no fewer rounds).
    const stored = await a.page.evaluate(async (password) => {
      const salt = crypto.getRandomValues(new Uint8Array(16));
      const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveBits']);
      const bits = await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations: 210000 }, key, 256);
      const base64 = (bytes) => btoa(String.fromCharCode(...new Uint8Array(bytes)));
      return window.lumbrioTest.settingsStore.update({ appLock: { hash: base64(bits), salt: base64(salt), iter: 210000, minutes: 0 } });
    }, LOCK_PASSWORD);
    assert.equal(stored, true);

    const { id } = await engine(a);
    let mark = a.host.windows.length;
    await a.page.keyboard.press('Control+l');
    await a.host.windowAsked('kamera_closed', mark);
    await a.page.locator('.lock-field').waitFor();
    await win.close(); // the page of a window already gone: no close goes to the main page

    mark = a.host.windows.length;
    await a.page.locator('.lock-field').fill(LOCK_PASSWORD);
    await a.page.locator('.lock-field').press('Enter');
    await a.host.windowAsked('call_window_open video=true ringing=false', mark);
    win = await openCallWindow(browser, a);
    await win.locator('video.cam-big').waitFor({ timeout: CALL_MS });
    assert.equal(await windowOpen(a), true);
    // The same call went on all along.
    assert.deepEqual(await engine(a).then((call) => [call?.id, call?.phase]), [id, 'active']);
    await status(b).filter({ hasText: /^\d+:\d\d$/ }).waitFor();
  });

  test('closing the window ends an active call, and declines a ringing one', async () => {
    await win.close();
    await status(b).filter({ hasText: /^Arama sona erdi/ }).waitFor({ timeout: CALL_MS });
    await a.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: CALL_MS });
    await shot(b.page, '05-closed');

    const from = a.host.windows.length;
    await callButton(b, 'Sesli arama').click();
    await a.host.windowAsked('call_window_open video=false ringing=true', from);
    win = await openCallWindow(browser, a);
    await win.locator('.camera-window').filter({ hasText: 'Gelen sesli arama' }).waitFor({ timeout: CALL_MS });
    await button('Yanıtla').waitFor();
    await shot(win, '06-ringing');
    await win.close();
    await status(b).filter({ hasText: 'Arama reddedildi' }).waitFor({ timeout: CALL_MS });
    const [last] = await a.page.evaluate(() => window.lumbrioTest.api.callHistory());
    assert.equal(last.outcome, 'declined');
    await shot(b.page, '07-declined');
  });
}
