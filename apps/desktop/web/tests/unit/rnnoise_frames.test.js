import { describe, expect, it } from 'vitest';
import { FRAME, createFramer } from '../../src/calls/rnnoise_frames.js';

// A framer over two plain buffers whose "denoiser" negates a frame and notes which it got.
function framer({ scale = 1, moveAfter = Infinity } = {}) {
  const seen = [];
  let made = 0;
  let buffers;
  const frames = () => {
    const fresh = [new Float32Array(FRAME), new Float32Array(FRAME)];
    if (buffers) fresh.forEach((b, i) => b.set(buffers[i]));
    made += 1;
    return (buffers = fresh);
  };
  const f = createFramer({
    frames,
    stale: () => seen.length === moveAfter,
    denoise: (slot) => {
      seen.push({ slot, first: buffers[slot][0] });
      for (let i = 0; i < FRAME; i++) buffers[slot][i] = -buffers[slot][i];
    },
    scale,
  });
  return { f, seen, made: () => made };
}

describe('RNNoise framing', () => {
  it('plays each sample out denoised exactly one frame later, whatever the block size', () => {
    const rows = [
      { block: 128, proves: 'the worklet\'s blocks, ending frames mid-block' },
      { block: 480, proves: 'blocks of a whole frame' },
      { block: 7, proves: 'odd blocks' },
    ];
    for (const { block, proves } of rows) {
      const { f, seen } = framer();
      const total = FRAME * 5;
      const out = [];
      for (let t = 0; t < total; t += block) {
        const n = Math.min(block, total - t);
        const input = Float32Array.from({ length: n }, (_, i) => t + i + 1);
        const output = new Float32Array(n);
        f.process(input, output);
        out.push(...output);
      }
      expect(out.slice(0, FRAME).every((v) => v === 0), proves).toBe(true);
      expect(out.slice(FRAME).every((v, i) => v === -(i + 1)), proves).toBe(true);
      expect(seen.map((s) => s.slot), proves).toEqual([0, 1, 0, 1, 0]);
    }
  });

  it('scales the samples for the denoiser and back, and follows buffers that moved', () => {
    const { f, seen, made } = framer({ scale: 32768, moveAfter: 1 });
    const output = new Float32Array(FRAME);
    f.process(new Float32Array(FRAME).fill(0.5), output);
    f.process(new Float32Array(FRAME).fill(0.25), output);
    expect(seen.map((s) => s.first)).toEqual([16384, 8192]);
    expect(made()).toBe(2);
    expect([...new Set(output)]).toEqual([-0.5]);
  });

  it('after a gap in the input (the microphone muted) lets nothing from before come out, however short the gap', () => {
    // A "denoiser" with a memory, as RNNoise's look-back is: each frame comes back as the one it got three frames earlier.
    const history = [];
    const buffers = [new Float32Array(FRAME), new Float32Array(FRAME)];
    let calls = 0;
    const f = createFramer({
      frames: () => buffers,
      denoise: (slot) => {
        calls += 1;
        history.push(Float32Array.from(buffers[slot]));
        buffers[slot].set(history.length > 3 ? history[history.length - 4] : new Float32Array(FRAME));
      },
    });
    const run = (value, blocks) => {
      const out = [];
      for (let b = 0; b < blocks; b++) {
        const output = new Float32Array(128);
        f.process(new Float32Array(128).fill(value), output);
        out.push(...output);
      }
      return out;
    };
    for (const gap of [1, 2, 10]) {
      run(7, 40); // before the mute
      const before = calls;
      for (let g = 0; g < gap; g++) f.reset();
      // One silent frame a block of the gap, four in all.
      expect(calls - before, `a gap of ${gap} blocks`).toBe(Math.min(gap, 4));
      const after = run(1, 40);
      expect(after.includes(7), `a gap of ${gap} blocks`).toBe(false);
      expect(after.includes(1), `a gap of ${gap} blocks`).toBe(true);
    }
    const resting = calls;
    for (let g = 0; g < 100; g++) f.reset();
    expect(calls - resting).toBe(4);
  });
});
