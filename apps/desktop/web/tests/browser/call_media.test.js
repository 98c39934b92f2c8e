// The microphone chain and the background blur in a call between two pages
// over the relay on 127.0.0.1: A calls by video with "strong" noise
// suppression (the RNNoise worklet) and a blurred background; B receives the
// blurred picture's frames; switching to "standard" mid-call stops the
// worklet, reopens the microphone with the web view's own suppression, and
// keeps the track the connection sends; the blur switched off mid-call
// sends the camera as it is.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { callButton, callPerson, callShots, control, inboundCounts, openChat, startRelay, status, stopCallRig } from './call_rig.js';
import { startBrowser, startHost, startTestServer, within } from './harness.js';

const SHOTS = join(process.env.LUMBRIO_SCREENSHOTS ?? join(tmpdir(), 'lumbrio-shots'), 'call_media');
const CALL_MS = 90_000;

let relay;
let server;
let hosts;
let browser;
let a;
let b;

/** Run in every page first: the worklet nodes made with their messages, the microphones opened, the canvas tracks. */
function recordMedia() {
  const seen = { worklets: [], mics: [], canvasTracks: [] };
  window.mediaTest = seen;
  const Node = window.AudioWorkletNode;
  window.AudioWorkletNode = class extends Node {
    constructor(context, name, options) {
      super(context, name, options);
      const entry = { name, messages: [] };
      seen.worklets.push(entry);
      const post = this.port.postMessage.bind(this.port);
      this.port.postMessage = (message) => {
        entry.messages.push(message);
        post(message);
      };
    }
  };
  const open = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  navigator.mediaDevices.getUserMedia = (constraints) => {
    if (constraints?.audio) seen.mics.push(constraints.audio);
    return open(constraints);
  };
  const capture = HTMLCanvasElement.prototype.captureStream;
  HTMLCanvasElement.prototype.captureStream = function (...args) {
    const stream = capture.apply(this, args);
    seen.canvasTracks.push(...stream.getVideoTracks().map((t) => t.id));
    return stream;
  };
  // The blur's output where the browser makes tracks from the canvas's frames.
  const Made = window.MediaStreamTrackGenerator;
  if (Made) {
    window.MediaStreamTrackGenerator = new Proxy(Made, {
      construct(target, args) {
        const track = new target(...args);
        seen.canvasTracks.push(track.id);
        return track;
      },
    });
  }
}

const sent = (who, kind) =>
  who.page.evaluate((k) => {
    const pc = window.callTest.connections.find((c) => c.connectionState === 'connected');
    return pc?.getSenders().find((s) => s.track?.kind === k)?.track.id ?? null;
  }, kind);

async function rising(who, key) {
  const first = (await inboundCounts(who))[key];
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const second = (await inboundCounts(who))[key];
  assert.ok(second > first, `${key} rise on ${who.name}: ${first} -> ${second}`);
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  relay = await startRelay();
  server = await startTestServer({ args: relay.serverArgs });
  hosts = await Promise.all([startHost(), startHost()]);
  browser = await startBrowser({ media: true, gl: true });
  await browser.context.addInitScript(recordMedia);
  a = await callPerson(browser, server, hosts[0], 'Deniz');
  b = await callPerson(browser, server, hosts[1], 'Robin');
  await openChat(a, b);
  await openChat(b, a);
  await a.page.evaluate(() => window.lumbrioTest.settingsStore.update({ noise: 'strong', camBg: 'blur' }));
});

after(() => stopCallRig({ browser, hosts, server, relay }));

test('a video call with strong suppression and blur sends the worklet\'s sound and the blurred frames', async () => {
  await callButton(a, 'Görüntülü arama').click();
  await status(b).filter({ hasText: 'Gelen görüntülü arama' }).waitFor({ timeout: CALL_MS });
  await control(b, 'Görüntülü yanıtla').click();
  for (const who of [a, b]) await status(who).filter({ hasText: /^\d+:\d\d$/ }).waitFor({ timeout: CALL_MS });
  await within(
    (async () => {
      for (;;) {
        const counts = await inboundCounts(b);
        if (counts.frames > 0 && counts.packets > 0) return;
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    })(),
    'media at B',
    CALL_MS,
  );
  const seen = await a.page.evaluate(() => window.mediaTest);
  assert.deepEqual(seen.worklets.map((w) => w.name), ['rnnoise']);
  assert.equal(seen.mics.at(-1).noiseSuppression, false, 'strong leaves the web view\'s own suppression off');
  assert.ok(seen.canvasTracks.includes(await sent(a, 'video')), 'the connection sends the blurred canvas track');
  await rising(b, 'frames');
  await b.page.locator('.call-screen video.call-remote').waitFor();
  // B's window, showing A's blurred picture (A's own page is busy blurring on software GL).
  await callShots(SHOTS, '01-blurred', b);
});

test('switching "strong" to "standard" mid-call keeps the same sender track', async () => {
  // The blur off first: the camera goes on as it is, and A's page is light again.
  await a.page.evaluate(() => window.lumbrioTest.settingsStore.update({ camBg: 'none' }));
  await a.page.waitForFunction(() => {
    const pc = window.callTest.connections.find((c) => c.connectionState === 'connected');
    const track = pc?.getSenders().find((s) => s.track?.kind === 'video')?.track;
    return !!track && !window.mediaTest.canvasTracks.includes(track.id);
  }, null, { timeout: CALL_MS });
  const before = await sent(a, 'audio');
  await a.page.evaluate(() => window.lumbrioTest.settingsStore.update({ noise: 'standard' }));
  await a.page.waitForFunction(() => window.mediaTest.worklets[0].messages.includes('stop'), null, { timeout: CALL_MS });
  await a.page.waitForFunction(() => window.mediaTest.mics.at(-1).noiseSuppression === true, null, { timeout: CALL_MS });
  assert.equal(await sent(a, 'audio'), before, 'the same track goes on');
  await rising(b, 'packets');
  await control(a, 'Kapat').click();
  await a.page.waitForFunction(() => window.lumbrioTest.callStore.get().call === null, null, { timeout: CALL_MS });
});
