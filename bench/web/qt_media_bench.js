// The background blur at 640 × 360 in the program's own web engine (Qt
// WebEngine, on a display without a GPU, its fake camera playing a 640 × 360
// file): the settings' camera preview as it is and blurred, its frames per
// second and the whole program's CPU (seconds per second) over RUN_S each;
// then the same blur in Debian's Chromium (SwiftShader, its fake camera at
// 640 × 360, as `media_bench.js` runs it), both reported side by side.
// Run by `bench_qt_media` on a private display (`tools/with_display.sh`):
//   LUMBRIO_PROGRAM=… LUMBRIO_TEST_SERVER=… tools/with_display.sh node bench/web/qt_media_bench.js
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { browserUsage } from './browser_usage.js';
import { costsText, runVideo } from './camera_run.js';
import { withFixturePage } from './page_bench.js';
import { cpuSecondsOf } from './process_memory.js';
import { START_MS, register, sleep, startProgram, until } from './program_page.js';

const RUN_S = 8;
const GOAL_FPS = 20;
const WIDTH = 640;
const HEIGHT = 360;

// A Y4M file for the program's fake camera: a soft gradient with a light
// figure in the middle, so the model has something like a person to find.
function cameraFile(dir) {
  const luma = Buffer.alloc(WIDTH * HEIGHT);
  for (let y = 0; y < HEIGHT; y++)
    for (let x = 0; x < WIDTH; x++) {
      const head = (x - 320) ** 2 + (y - 120) ** 2 < 55 ** 2;
      const body = Math.abs(x - 320) < 110 && y > 180;
      luma[y * WIDTH + x] = head || body ? 200 : 40 + ((x + y) >> 3) % 60;
    }
  const chroma = Buffer.alloc(WIDTH * HEIGHT / 2, 128);
  const frame = Buffer.concat([Buffer.from('FRAME\n'), luma, chroma]);
  const file = join(dir, 'kamera.y4m');
  writeFileSync(file, Buffer.concat([Buffer.from(`YUV4MPEG2 W${WIDTH} H${HEIGHT} F30:1 Ip A1:1 C420jpeg\n`), frame, frame]));
  return file;
}

// In the page: presses the button that reads `text`.
const press = (text) =>
  `([...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})?.click(), 1)`;

// In the page: whether a button reads `text`.
const HAS_BUTTON = (text) => `[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === ${JSON.stringify(text)})`;

// In the page: notes the drawn tracks (the blur's output: a canvas capture,
// or a track made from the canvas's frames) from now on.
const WATCH_CANVAS = `(() => {
  if (window.benchCanvasTracks) return 1;
  const tracks = (window.benchCanvasTracks = []);
  const capture = HTMLCanvasElement.prototype.captureStream;
  HTMLCanvasElement.prototype.captureStream = function (...args) {
    const stream = capture.apply(this, args);
    tracks.push(...stream.getVideoTracks().map((t) => t.id));
    return stream;
  };
  const Generator = window.MediaStreamTrackGenerator;
  if (Generator)
    window.MediaStreamTrackGenerator = class extends Generator {
      constructor(...args) {
        super(...args);
        tracks.push(this.id);
      }
    };
  return 1;
})()`;

// In the page: whether the preview shows frames, and whether they are the blur's.
const PREVIEW = `(() => {
  const v = document.querySelector('.camera-preview-video');
  const t = v?.srcObject?.getVideoTracks()[0];
  if (!t || v.readyState < 2) return '';
  return window.benchCanvasTracks.includes(t.id) ? 'blurred' : 'plain';
})()`;

// In the page: the preview's frames over `seconds`, and its size.
const COUNT = (seconds) => `new Promise((resolve) => {
  const v = document.querySelector('.camera-preview-video');
  let frames = 0;
  const start = performance.now();
  const count = () => {
    frames++;
    if (performance.now() - start < ${seconds * 1000}) return v.requestVideoFrameCallback(count);
    resolve({ fps: frames / ${seconds}, size: v.videoWidth + ' × ' + v.videoHeight });
  };
  v.requestVideoFrameCallback(count);
})`;

async function measure(program, choice, expect) {
  await program.evaluate(press(choice));
  // The camera list comes in after the block: the preview's button with it.
  await until('the preview button', () => program.evaluate(`${HAS_BUTTON('Kamerayı önizle')}`), START_MS);
  await program.evaluate(press('Kamerayı önizle'));
  await until(`the preview (${choice})`, async () => (await program.evaluate(PREVIEW)) === expect || null, START_MS).catch(async (error) => {
    const shown = await program.evaluate("document.querySelector('[data-block=camera]')?.innerHTML ?? 'no camera block'").catch(() => 'no answer');
    throw new Error(`${error.message}; the camera block: ${shown}; the preview: ${await program.evaluate(PREVIEW).catch(() => 'no answer')}`);
  });
  // The model loads and its first frames warm it up.
  await sleep(5000);
  const before = cpuSecondsOf(program.pid);
  const result = await within(program.evaluate(COUNT(RUN_S)), `the frames of the preview (${choice})`, RUN_S * 1000 + START_MS);
  const cpu = (cpuSecondsOf(program.pid) - before) / RUN_S;
  await program.evaluate(press('Önizlemeyi kapat'));
  await until('the preview closed', async () => (await program.evaluate("!document.querySelector('.camera-preview-video')")) || null, START_MS);
  return { ...result, cpu };
}

// The same blur in Debian's Chromium: its frames per second and the whole browser's CPU.
async function inChromium() {
  return withFixturePage(
    '',
    async (page, url, browser) => {
      await page.goto(url);
      const before = browserUsage(browser.profile);
      const result = await within(page.evaluate(runVideo, { way: 'blur', seconds: RUN_S }), 'the blur in Chromium', RUN_S * 1000 + START_MS);
      return { ...result, cpu: (browserUsage(browser.profile).cpuS - before.cpuS) / RUN_S };
    },
    { media: true, gl: true },
  );
}

const dir = mkdtempSync(join(tmpdir(), 'lumbrio-qt-media-'));
const server = await startTestServer();
const program = await startProgram('media', { LUMBRIO_FAKE_MEDIA: '1', LUMBRIO_FAKE_CAMERA: cameraFile(dir) });
let qt = null;
try {
  await register(program, 'Deniz', server.address);
  await program.evaluate("(window.dispatchEvent(new KeyboardEvent('keydown', { key: ',', ctrlKey: true, bubbles: true })), 1)");
  await until('the settings', () => program.evaluate("!!document.querySelector('.settings')"), START_MS);
  await program.evaluate("(document.querySelector('.settings-nav [data-section=media]')?.click(), 1)");
  await until('the camera block', () => program.evaluate("!!document.querySelector('[data-block=camera]')"), START_MS);
  if (await program.evaluate("!!document.querySelector('[data-blur=unavailable]')")) {
    throw new Error('the program offers no blur here: WebGL is off in its web engine');
  }
  await program.evaluate(WATCH_CANVAS);
  const plain = await measure(program, 'Olduğu gibi', 'plain');
  const blurred = await measure(program, 'Bulanık', 'blurred');
  const stalled = await program.evaluate("!!document.querySelector('[data-blur=stalled]')");
  qt = { plain, blurred, stalled };
} finally {
  await program.stop().catch(() => {});
  await server.stop();
  rmSync(dir, { recursive: true, force: true });
}
const chromium = await inChromium();
const { plain, blurred } = qt;
console.log(`the camera preview in the program's web engine, ${blurred.size}, over ${RUN_S} s each (CPU: the whole program, seconds per second)`);
console.log(`  none  ${plain.fps.toFixed(1).padStart(5)} fps  CPU ${plain.cpu.toFixed(2)}`);
console.log(`  blur  ${blurred.fps.toFixed(1).padStart(5)} fps (goal ≥ ${GOAL_FPS})  CPU ${blurred.cpu.toFixed(2)}${qt.stalled ? '  (the model missed its time: plain picture sent)' : ''}`);
console.log(`  blur / none: ${(blurred.fps / Math.max(plain.fps, 0.01)).toFixed(2)}x the frames, ${(blurred.cpu / Math.max(plain.cpu, 0.01)).toFixed(2)}x the CPU`);
console.log(`the same blur in Debian's Chromium, ${WIDTH} × ${HEIGHT}, over ${RUN_S} s (CPU: the whole browser)`);
console.log(`  blur  ${chromium.fps.toFixed(1).padStart(5)} fps (goal ≥ ${GOAL_FPS})  CPU ${chromium.cpu.toFixed(2)}  ${costsText(chromium)}`);
console.log(`  program / Chromium: ${(blurred.fps / Math.max(chromium.fps, 0.01)).toFixed(2)}x the frames`);
