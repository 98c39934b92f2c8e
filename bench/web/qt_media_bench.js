// The background blur in the program's own web engine (Qt WebEngine, on a
// display without a GPU, its fake camera): the settings' camera preview as it
// is and blurred, its frames per second and the whole program's CPU (seconds
// per second) over RUN_S each. Beside `media_bench.js`, which measures the
// same blur in Debian's Chromium.
// Run by `bench_qt_media` on a private display (`tools/with_display.sh`):
//   LUMBRIO_PROGRAM=… LUMBRIO_TEST_SERVER=… tools/with_display.sh node bench/web/qt_media_bench.js
import { startTestServer, within } from '../../apps/desktop/web/tests/browser/harness.js';
import { cpuSecondsOf } from './process_memory.js';
import { START_MS, register, sleep, startProgram, until } from './program_page.js';

const RUN_S = 8;
const GOAL_FPS = 20;

// In the page: presses the button that reads `text`.
const press = (text) =>
  `([...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})?.click(), 1)`;

// In the page: notes the canvas tracks (the blur's output) from now on.
const WATCH_CANVAS = `(() => {
  if (window.benchCanvasTracks) return 1;
  const tracks = (window.benchCanvasTracks = []);
  const capture = HTMLCanvasElement.prototype.captureStream;
  HTMLCanvasElement.prototype.captureStream = function (...args) {
    const stream = capture.apply(this, args);
    tracks.push(...stream.getVideoTracks().map((t) => t.id));
    return stream;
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
  await program.evaluate(press('Kamerayı önizle'));
  await until(`the preview (${choice})`, async () => (await program.evaluate(PREVIEW)) === expect || null, START_MS);
  // The model's first frames warm it up.
  await sleep(2000);
  const before = cpuSecondsOf(program.pid);
  const result = await within(program.evaluate(COUNT(RUN_S)), `the frames of the preview (${choice})`, RUN_S * 1000 + START_MS);
  const cpu = (cpuSecondsOf(program.pid) - before) / RUN_S;
  await program.evaluate(press('Önizlemeyi kapat'));
  await until('the preview closed', async () => (await program.evaluate("!document.querySelector('.camera-preview-video')")) || null, START_MS);
  return { ...result, cpu };
}

const server = await startTestServer();
const program = await startProgram('media', { LUMBRIO_FAKE_MEDIA: '1' });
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
  console.log(`the camera preview in the program's web engine, ${blurred.size}, over ${RUN_S} s each (CPU: the whole program, seconds per second)`);
  console.log(`  none  ${plain.fps.toFixed(1).padStart(5)} fps  CPU ${plain.cpu.toFixed(2)}`);
  console.log(`  blur  ${blurred.fps.toFixed(1).padStart(5)} fps (goal ≥ ${GOAL_FPS})  CPU ${blurred.cpu.toFixed(2)}`);
  console.log(`  blur / none: ${(blurred.fps / Math.max(plain.fps, 0.01)).toFixed(2)}x the frames, ${(blurred.cpu / Math.max(plain.cpu, 0.01)).toFixed(2)}x the CPU`);
} finally {
  await program.stop().catch(() => {});
  await server.stop();
}
