// The call's media helpers in Chromium (SwiftShader for WebGL, as the program
// has on a machine without a GPU). Noise suppression: speech with added noise
// rendered offline with "off" and "strong" (the RNNoise worklet), the noise
// floor in the 10 ms frames free of speech and the cost of a frame. Background
// blur at 640 × 360: segmentation and blending ms per frame, the output's
// frames per second and the browser's CPU with "blur", with "none" (the
// camera shown as it is), and with a bare canvas copy of the same stream.
//   node bench/web/media_bench.js [--denoiser]   (needs espeak-ng and sox; --denoiser: the noise suppression alone)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { browserUsage } from './browser_usage.js';
import { within } from '../../apps/desktop/web/tests/browser/harness.js';
import { withFixturePage } from './page_bench.js';
import { costsText, runVideo } from './camera_run.js';

const RUN_S = 8;
const DENOISER_ONLY = process.argv.includes('--denoiser');
// The longest any one measurement may take before the run stops with its name.
const WAIT_MS = 120_000;
const GOALS = { rnnoiseMs: 0.5, rnnoiseRatio: 1.2, blurFps: 20 };

function noisySpeech(dir) {
  const raw = join(dir, 'soz.wav');
  const clean = join(dir, 'temiz.wav');
  const noise = join(dir, 'gurultu.wav');
  const noisy = join(dir, 'gurultulu.wav');
  execFileSync('espeak-ng', ['-v', 'tr', '-w', raw, 'Bugün hava çok güzel. Akşam yemeğinde ne yiyelim? Bir, iki, üç, dört, beş.']);
  execFileSync('sox', [raw, '-r', '48000', '-c', '1', '-b', '16', clean, 'pad', '0.5', '0.5', 'repeat', '2']);
  const seconds = execFileSync('soxi', ['-D', clean]).toString().trim();
  execFileSync('sox', ['-n', '-r', '48000', '-c', '1', '-b', '16', noise, 'synth', seconds, 'pinknoise', 'vol', '0.06']);
  execFileSync('sox', ['-m', clean, noise, noisy]);
  return { clean: readFileSync(clean), noisy: readFileSync(noisy) };
}

// In the page: both files rendered through "off" and "strong"; the floor is
// the root mean square of the output over the frames where the clean speech is silent.
async function measureNoise({ clean, noisy }) {
  const WARM_FRAMES = 100;
  const { createDenoiser } = await import('/src/calls/denoiser.js');
  const decode = async (bytes) => new AudioContext({ sampleRate: 48000 }).decodeAudioData(new Uint8Array(bytes).buffer);
  const [speech, input] = await Promise.all([decode(clean), decode(noisy)]);
  async function render(strong) {
    const ctx = new OfflineAudioContext(1, input.length, 48000);
    const source = ctx.createBufferSource();
    source.buffer = input;
    const node = strong ? await createDenoiser(ctx) : null;
    if (strong && !node) throw new Error('no RNNoise worklet');
    source.connect(node ?? ctx.destination);
    node?.connect(ctx.destination);
    source.start();
    // Timed from the first second on: the processor's set-up (its WebAssembly
    // compiled on the audio thread) happens once a call, not once a frame.
    let t = 0;
    ctx.suspend(WARM_FRAMES * 480 / 48000).then(() => {
      t = performance.now();
      ctx.resume();
    });
    const out = await ctx.startRendering();
    const ms = performance.now() - t;
    // The worklet's framing and RNNoise's own overlap each hold back one frame.
    return { samples: out.getChannelData(0), ms, perFrame: ms / (input.length / 480 - WARM_FRAMES), delay: strong ? 960 : 0 };
  }
  // The bare denoiser: RNNoise itself over the same frames, straight from a loop.
  async function bare() {
    // Its file as it is, not as a module of the dev server (which would reload the page for a new dependency).
    const code = await (await fetch('/node_modules/@jitsi/rnnoise-wasm/dist/rnnoise-sync.js?raw-bytes')).text();
    const { default: createModule } = await import(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    const wasm = createModule();
    const state = wasm._rnnoise_create(0);
    const buffer = wasm._malloc(480 * 4);
    const at = buffer >> 2;
    const samples = input.getChannelData(0);
    const out = new Float32Array(samples.length);
    let t = performance.now();
    let f = 0;
    for (; (f + 1) * 480 <= samples.length; f++) {
      if (f === WARM_FRAMES) t = performance.now();
      const heap = wasm.HEAPF32;
      for (let i = 0; i < 480; i++) heap[at + i] = samples[f * 480 + i] * 32768;
      wasm._rnnoise_process_frame(state, buffer, buffer);
      for (let i = 0; i < 480; i++) out[f * 480 + i] = heap[at + i] / 32768;
    }
    const ms = performance.now() - t;
    wasm._rnnoise_destroy(state);
    wasm._free(buffer);
    return { ms, perFrame: ms / (f - WARM_FRAMES) };
  }
  // The worklet's own share: its framing (the copies between the 128-sample
  // blocks and the frames, the scaling both ways) over the same samples in
  // blocks, with RNNoise's call left out.
  const { createFramer } = await import('/src/calls/rnnoise_frames.js');
  function framing() {
    const buffers = [new Float32Array(480), new Float32Array(480)];
    const framer = createFramer({ frames: () => buffers, denoise: () => {}, scale: 32768 });
    const samples = input.getChannelData(0);
    const output = new Float32Array(128);
    const blocks = Math.floor(samples.length / 128);
    const t = performance.now();
    for (let round = 0; round < 10; round++) {
      for (let b = 0; b < blocks; b++) framer.process(samples.subarray(b * 128, b * 128 + 128), output);
    }
    const ms = performance.now() - t;
    return { ms, perFrame: ms / ((10 * blocks * 128) / 480) };
  }
  // On a busy machine one run says little: each way three times, taken in
  // turns, and the quickest of each counted.
  const runs = [];
  for (let i = 0; i < 3; i++) runs.push({ off: await render(false), strong: await render(true), bare: await bare(), framing: framing() });
  const quickest = (key) => runs.map((r) => r[key]).reduce((best, r) => (r.perFrame < best.perFrame ? r : best));
  const off = quickest('off');
  const strong = quickest('strong');
  const bare1 = quickest('bare');
  const framed = quickest('framing');
  const quiet = speech.getChannelData(0);
  const FRAME = 480;
  // Speech-free: no sample of the clean speech above 8 / 32768 from three frames before to three after.
  const speechFree = (f) => {
    let peak = 0;
    for (let i = Math.max(0, (f - 3) * FRAME); i < Math.min(quiet.length, (f + 4) * FRAME); i++) peak = Math.max(peak, Math.abs(quiet[i]));
    return peak <= 8 / 32768;
  };
  const floor = ({ samples, delay }) => {
    let sum = 0;
    let n = 0;
    for (let f = 0; (f + 1) * FRAME + delay < samples.length; f++) {
      if (!speechFree(f)) continue;
      for (let i = f * FRAME; i < (f + 1) * FRAME; i++) sum += samples[i + delay] ** 2;
      n += FRAME;
    }
    return Math.sqrt(sum / Math.max(1, n));
  };
  return {
    reductionDb: 20 * Math.log10(floor(off) / floor(strong)),
    msPerFrame: strong.perFrame,
    extraMsPerFrame: strong.perFrame - off.perFrame,
    bareMsPerFrame: bare1.perFrame,
    framingMsPerFrame: framed.perFrame,
    seconds: input.length / 48000,
  };
}

const dir = mkdtempSync(join(tmpdir(), 'lumbrio-media-bench-'));
try {
  const files = noisySpeech(dir);
  await withFixturePage(
    '',
    async (page, url, browser) => {
      const noise = await within(page.evaluate(measureNoise, { clean: [...files.clean], noisy: [...files.noisy] }), 'noise suppression', WAIT_MS);
      console.log(`noise suppression over ${noise.seconds.toFixed(1)} s of speech with pink noise`);
      console.log(`  noise floor "off" -> "strong": ${noise.reductionDb.toFixed(1)} dB lower`);
      console.log(`  RNNoise: ${noise.msPerFrame.toFixed(3)} ms per 10 ms frame (${noise.extraMsPerFrame.toFixed(3)} over "off"; goal ≤ ${GOALS.rnnoiseMs} ms)`);
      const ratio = noise.extraMsPerFrame / Math.max(noise.bareMsPerFrame, 0.001);
      console.log(`  worklet over "off" / bare denoiser: ${noise.extraMsPerFrame.toFixed(3)} / ${noise.bareMsPerFrame.toFixed(3)} ms = ${ratio.toFixed(2)}x (≤ ${GOALS.rnnoiseRatio}x)`);
      const rest = noise.extraMsPerFrame - noise.bareMsPerFrame - noise.framingMsPerFrame;
      console.log(`  of a frame: RNNoise ${noise.bareMsPerFrame.toFixed(3)} ms, the framing and scaling ${(noise.framingMsPerFrame * 1000).toFixed(1)} µs, the rest (the audio thread's calls) ${(rest * 1000).toFixed(1)} µs`);
      if (DENOISER_ONLY) return;
      console.log(`background at 640 × 360 over ${RUN_S} s each (CPU: the whole browser, seconds per second)`);
      for (const way of ['copy', 'none', 'blur']) {
        await page.goto(url);
        const before = browserUsage(browser.profile);
        const result = await within(page.evaluate(runVideo, { way, seconds: RUN_S }), `camera "${way}"`, WAIT_MS);
        const after = browserUsage(browser.profile);
        const cpu = (after.cpuS - before.cpuS) / RUN_S;
        const costs = way === 'blur' ? `  ${costsText(result)}` : '';
        const goal = way === 'blur' ? ` (goal ≥ ${GOALS.blurFps})` : '';
        console.log(`  ${way.padEnd(5)} ${result.fps.toFixed(1).padStart(5)} fps${goal}  CPU ${cpu.toFixed(2)}${costs}`);
      }
    },
    { media: true, gl: true },
  );
} finally {
  rmSync(dir, { recursive: true, force: true });
}
