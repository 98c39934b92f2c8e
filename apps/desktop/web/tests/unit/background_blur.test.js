import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyBackground } from '../../src/calls/background_blur.js';

// Just enough canvas and video for the blur's set-up: a 2D context that
// draws nothing, a canvas stream of one track, and a video with a frame.
const drawing = new Proxy({}, { get: (_, key) => (key === 'filter' || key === 'globalCompositeOperation' ? 'none' : () => {}), set: () => true });
const canvasTrack = { kind: 'video', stop() {} };

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(drawing);
  HTMLCanvasElement.prototype.captureStream = () => ({ getVideoTracks: () => [canvasTrack] });
  vi.spyOn(HTMLMediaElement.prototype, 'readyState', 'get').mockReturnValue(2);
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  globalThis.MediaStream ??= class {};
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const cameraTrack = () => ({
  kind: 'video',
  stopped: false,
  getSettings: () => ({ width: 640, height: 360 }),
  stop() {
    this.stopped = true;
  },
  addEventListener() {},
});

describe('background blur', () => {
  it('sends the camera itself wherever the segmentation cannot answer', async () => {
    const never = { segment: () => new Promise(() => {}) };
    const answers = { segment: async () => null };
    const rows = [
      { webgl: false, model: answers, blurred: false, lost: 0, proves: 'without WebGL the model is not even loaded' },
      { webgl: true, model: never, blurred: false, lost: 1, proves: 'a first frame unanswered for 2 s gives the plain camera' },
      { webgl: true, model: answers, blurred: true, lost: 0, proves: 'an answering model gives the blurred canvas' },
    ];
    for (const row of rows) {
      const support = { available: () => row.webgl, lost: vi.fn() };
      const load = vi.fn(async () => row.model);
      const track = cameraTrack();
      const result = applyBackground(track, 'blur', { load, support });
      await vi.advanceTimersByTimeAsync(2000);
      const got = await result;
      expect(got === canvasTrack, row.proves).toBe(row.blurred);
      if (!row.blurred) expect(got, row.proves).toBe(track);
      expect(track.stopped, row.proves).toBe(false);
      expect(load.mock.calls.length, row.proves).toBe(row.webgl ? 1 : 0);
      expect(support.lost.mock.calls.length, row.proves).toBe(row.lost);
      if (got === canvasTrack) got.stop();
    }
  });
});
