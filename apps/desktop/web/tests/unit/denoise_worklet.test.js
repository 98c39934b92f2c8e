import { beforeAll, describe, expect, it } from 'vitest';

// The "rnnoise" processor with the real RNNoise, outside an audio worklet.
let Processor;
beforeAll(async () => {
  globalThis.AudioWorkletProcessor = class {
    constructor() {
      this.sent = [];
      this.port = { postMessage: (message) => this.sent.push(message) };
    }
  };
  globalThis.registerProcessor = (name, made) => {
    if (name === 'rnnoise') Processor = made;
  };
  await import('../../src/calls/denoise.worklet.js');
});

const BLOCK = 128;
const tone = (k) => Float32Array.from({ length: BLOCK }, (_, i) => 0.5 * Math.sin((k * BLOCK + i) / 7));

function processor() {
  const p = new Processor();
  return {
    p,
    /** One render quantum; `input` null: nothing connected. */
    block(input) {
      const output = new Float32Array(BLOCK).fill(NaN);
      expect(p.process([input ? [input] : []], [[output]])).toBe(true);
      return output;
    },
  };
}

describe('the RNNoise processor', () => {
  it('lets nothing from before a mute come out after it, however short the mute', () => {
    for (const gap of [0, 1, 3, 10]) {
      const { p, block } = processor();
      const before = [];
      for (let k = 0; k < 300; k++) before.push(...block(tone(k)));
      expect(before.some((v) => Math.abs(v) > 0.01), 'the tone comes through').toBe(true);
      const during = [];
      for (let k = 0; k < gap; k++) during.push(...block(null));
      expect(during.every((v) => v === 0)).toBe(true);
      const after = [];
      for (let k = 0; k < 40; k++) after.push(...block(new Float32Array(BLOCK)));
      // Without a gap the frame held and RNNoise's own look-back play the
      // tone out; after one, what is left is its input filter's decay, under
      // 4 in the 16-bit range (three silent frames leave 7, two 4,000).
      const loudest = Math.max(...after.map(Math.abs));
      if (gap === 0) expect(loudest).toBeGreaterThan(0.1);
      else expect(loudest, `a gap of ${gap} blocks`).toBeLessThan(1e-4);
      expect(p.sent).toEqual([]);
    }
  });

  it('"stop" silences it and frees RNNoise\'s state; "start" makes it again', () => {
    const { p, block } = processor();
    for (let k = 0; k < 20; k++) block(tone(k));
    p.port.onmessage({ data: 'stop' });
    expect(block(tone(20)).every((v) => v === 0)).toBe(true);
    p.port.onmessage({ data: 'start' });
    const out = [];
    for (let k = 0; k < 300; k++) out.push(...block(tone(k)));
    expect(out.some((v) => Math.abs(v) > 0.01)).toBe(true);
    expect(p.sent).toEqual([]);
  });
});
