import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyBackground, blurSupport, loadSegmenter, SEGMENT_PATIENCE_MS } from '../../src/calls/background_blur.js';

// Just enough canvas and video for the blur: 2D contexts that note what the
// output canvas draws, a canvas stream of one track, a video with a frame.
let outputDraws;
class FakeContext {
  constructor(canvas) {
    this.canvas = canvas;
    this.filter = 'none';
    this.globalCompositeOperation = 'source-over';
  }
  drawImage(source, x) {
    if (this.canvas.captured && source instanceof HTMLVideoElement) outputDraws.push(this.filter === 'none' && x === 0 ? 'plain' : 'blurred');
  }
  clearRect() {}
}

beforeEach(() => {
  vi.useFakeTimers();
  outputDraws = [];
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function () {
    this.fake ??= new FakeContext(this);
    return this.fake;
  });
  HTMLCanvasElement.prototype.captureStream = function () {
    this.captured = true;
    const track = Object.assign(new EventTarget(), { kind: 'video', stop() {} });
    return { getVideoTracks: () => [track] };
  };
  vi.spyOn(HTMLMediaElement.prototype, 'readyState', 'get').mockReturnValue(2);
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {});
  globalThis.MediaStream ??= class {};
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const cameraTrack = () =>
  Object.assign(new EventTarget(), {
    kind: 'video',
    stopped: false,
    getSettings: () => ({ width: 640, height: 360 }),
    stop() {
      this.stopped = true;
    },
  });

const later = (ms, value = null) => new Promise((resolve) => setTimeout(resolve, ms, value));
const never = () => new Promise(() => {});

// What the output drew in its last frames: "plain", "blurred" or "none yet".
const lastDrawn = () => outputDraws.at(-1) ?? 'none yet';

describe('background blur', () => {
  it('gives the camera itself for "none" and where the page has no WebGL', async () => {
    for (const [mode, webgl] of [['none', true], ['blur', false]]) {
      const load = vi.fn(async () => ({ segment: async () => null }));
      const track = cameraTrack();
      expect(await applyBackground(track, mode, { load, support: { available: () => webgl } }), mode).toBe(track);
      expect(load, mode).not.toHaveBeenCalled();
    }
  });

  it('keeps the output flowing: blurred whole while loading, plain while the model is silent, blurred again when it answers', async () => {
    // Each row: how the model loads and answers, and what the output draws at given times (ms after the start).
    const rows = [
      {
        proves: 'a slow load does not count against the model: its first frame then answers at once',
        load: () => later(5000, { segment: () => later(30) }),
        seen: [[1000, 'blurred', false], [7500, 'blurred', false]],
      },
      {
        proves: 'a frame unanswered for 2 s sends the plain picture, through the same output',
        load: async () => ({ segment: never }),
        seen: [[SEGMENT_PATIENCE_MS - 200, 'none yet', false], [SEGMENT_PATIENCE_MS + 300, 'plain', true], [10000, 'plain', true]],
      },
      {
        proves: 'a late answer keeps the plain picture; the next one in time brings the blur back',
        load: async () => {
          let calls = 0;
          return { segment: () => later(++calls === 1 ? 3000 : 50) };
        },
        seen: [[2500, 'plain', true], [3500, 'blurred', false]],
      },
      {
        proves: 'a model that cannot be loaded sends the plain picture',
        load: () => Promise.reject(new Error('no model')),
        seen: [[500, 'plain', true]],
      },
    ];
    for (const row of rows) {
      outputDraws = [];
      const plainCalls = [];
      const support = { available: () => true, plain: (_, on) => plainCalls.push(on) };
      const track = cameraTrack();
      const result = await applyBackground(track, 'blur', { load: row.load, support, now: () => Date.now() });
      expect(result, row.proves).not.toBe(track);
      let at = 0;
      for (const [ms, drawn, said] of row.seen) {
        await vi.advanceTimersByTimeAsync(ms - at);
        at = ms;
        expect(lastDrawn(), `${row.proves} (at ${ms} ms)`).toBe(drawn);
        expect(plainCalls.at(-1) ?? false, `${row.proves}: said at ${ms} ms`).toBe(said);
      }
      result.stop();
      expect(track.stopped, row.proves).toBe(true);
      expect(plainCalls.at(-1) ?? false, `${row.proves}: nothing said after the stop`).toBe(false);
      const drawnAtStop = outputDraws.length;
      await vi.advanceTimersByTimeAsync(1000);
      expect(outputDraws.length, `${row.proves}: no frame after the stop`).toBe(drawnAtStop);
    }
  });

  it('ends the output when the camera ends by itself', async () => {
    const track = cameraTrack();
    const result = await applyBackground(track, 'strong', { load: async () => ({ segment: () => later(10) }), support: { available: () => true } });
    const ended = vi.fn();
    result.addEventListener('ended', ended);
    track.dispatchEvent(new Event('ended'));
    expect(ended).toHaveBeenCalledTimes(1);
  });
});

describe('background blur output and model', () => {
  it('hands each drawn frame to a track made from frames, skipping one while the track has not taken the last', async () => {
    const written = [];
    let desiredSize = 1;
    class FakeGenerator extends EventTarget {
      constructor({ kind }) {
        super();
        this.kind = kind;
        this.readyState = 'live';
        this.writable = {
          getWriter: () => ({ get desiredSize() { return desiredSize; }, closed: new Promise(() => {}), write: async (frame) => written.push(frame) }),
        };
      }
      stop() {
        this.readyState = 'ended';
      }
    }
    class FakeFrame {
      constructor(source, { timestamp }) {
        Object.assign(this, { source, timestamp });
      }
      close() {}
    }
    vi.stubGlobal('MediaStreamTrackGenerator', FakeGenerator);
    vi.stubGlobal('VideoFrame', FakeFrame);
    try {
      const captured = vi.spyOn(HTMLCanvasElement.prototype, 'captureStream');
      let steps = 0;
      const result = await applyBackground(cameraTrack(), 'blur', { load: never, support: { available: () => true }, onStep: () => steps++ });
      expect(result).toBeInstanceOf(FakeGenerator);
      expect(captured).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(200);
      const drawn = steps;
      expect(drawn).toBeGreaterThan(1);
      expect(written).toHaveLength(drawn);
      expect(written.every((f, i) => i === 0 || f.timestamp > written[i - 1].timestamp)).toBe(true);
      desiredSize = 0;
      await vi.advanceTimersByTimeAsync(200);
      expect(steps).toBeGreaterThan(drawn);
      expect(written).toHaveLength(drawn);
      result.stop();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('takes a frame that came while a step segmented as soon as that step has drawn, one step at a time', async () => {
    const frameCallbacks = [];
    HTMLVideoElement.prototype.requestVideoFrameCallback = (callback) => frameCallbacks.push(callback);
    try {
      const handed = [];
      const load = async () => ({ segment: () => (handed.push(Date.now()), later(30)) });
      const result = await applyBackground(cameraTrack(), 'blur', { load, support: { available: () => true }, now: () => Date.now() });
      await vi.advanceTimersByTimeAsync(0);
      frameCallbacks.shift()();
      const start = handed.at(-1);
      // The next frame comes 10 ms into the 30-ms segmentation: its step follows at once.
      await vi.advanceTimersByTimeAsync(10);
      frameCallbacks.shift()();
      await vi.advanceTimersByTimeAsync(21);
      expect(handed.at(-1) - start).toBe(30);
      expect(handed.filter((t) => t >= start)).toHaveLength(2);
      result.stop();
    } finally {
      delete HTMLVideoElement.prototype.requestVideoFrameCallback;
    }
  });

  it('runs the model on its CPU delegate on software WebGL, and falls back to it when the GPU delegate fails', async () => {
    const rows = [
      { proves: 'software WebGL: the CPU delegate at once', software: true, gpuFails: false, tried: [true] },
      { proves: 'a GPU: its delegate', software: false, gpuFails: false, tried: [false] },
      { proves: 'a GPU delegate that fails: the CPU delegate after it', software: false, gpuFails: true, tried: [false, true] },
    ];
    for (const row of rows) {
      const tried = [];
      vi.stubGlobal(
        'SelfieSegmentation',
        class {
          setOptions(options) {
            this.cpu = options.useCpuInference;
            tried.push(this.cpu);
          }
          onResults(deliver) {
            this.deliver = deliver;
          }
          async initialize() {
            if (!this.cpu && row.gpuFails) throw new Error('no GPU');
          }
          async send() {
            this.deliver({ image: { close: vi.fn() }, segmentationMask: 'mask' });
          }
          async close() {}
        },
      );
      try {
        const segmenter = await loadSegmenter({ softwareGl: () => row.software });
        expect(tried, row.proves).toEqual(row.tried);
        expect(await segmenter.segment('frame'), row.proves).toBe('mask');
      } finally {
        vi.unstubAllGlobals();
        blurSupport.reset();
      }
    }
  });
});
