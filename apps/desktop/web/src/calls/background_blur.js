// The camera picture with its background blurred: a selfie-segmentation
// model (MediaPipe's, served from the page's own /mediapipe and /models)
// finds the person in a 256-pixel-wide copy of each frame; the frame is
// drawn blurred, and the person drawn sharp over it through the mask. The
// output is a canvas track; without the model the camera track goes as it is.
// Where WebGL is off (and so the model cannot run) the choice is not offered.
import { logProblem } from './problems.js';
import { serveSameOriginFetch } from './page_fetch.js';

export const BLUR_RADIUS = { blur: 11, strong: 22 };
const DEFAULT_SIZE = { width: 1280, height: 720 };
const MASK_WIDTH = 256;
const FPS = 30;
const STEP_MS = 40;
const MASK_FEATHER_PX = 3;

// A segmentation that has not answered by then never will (a blocklisted
// WebGL leaves it pending for good): the plain camera goes instead.
export const SEGMENT_PATIENCE_MS = 2000;
export const MODEL_FAILED = 'arka plan modeli yüklenemedi';
// How long a camera may take to give its first picture, and the model its first answer.
const FIRST_FRAME_MS = 10000;
const WARM_UP_MS = 10000;

const RUNTIME = '/mediapipe/selfie_segmentation.js';
const MODEL = '/models/selfie_segmenter.tflite';

/** The size the camera track is processed at (1280 × 720 when it does not say). */
export function frameSize(track) {
  const { width, height } = track.getSettings?.() ?? {};
  return width > 0 && height > 0 ? { width, height } : { ...DEFAULT_SIZE };
}

/** The mask's height for a frame of `width` × `height`, the mask 256 wide. */
export const maskHeight = (width, height) => Math.max(1, Math.round((MASK_WIDTH * height) / width));

// The mask's confidence to alpha, (c − 0.25) × 2 clamped to 0..1, as an SVG
// filter: the canvas applies it where the mask already is, without reading
// its pixels back (which costs more than the segmentation on software GL).
const ALPHA_FILTER = 'lumbrio-mask-alpha';
const SVG = 'http://www.w3.org/2000/svg';

export function maskFilter(doc = document) {
  if (!doc.getElementById(ALPHA_FILTER)) {
    const svg = doc.createElementNS(SVG, 'svg');
    svg.setAttribute('width', '0');
    svg.setAttribute('height', '0');
    svg.setAttribute('aria-hidden', 'true');
    svg.style.position = 'absolute';
    const filter = doc.createElementNS(SVG, 'filter');
    filter.id = ALPHA_FILTER;
    filter.setAttribute('color-interpolation-filters', 'sRGB');
    const transfer = doc.createElementNS(SVG, 'feComponentTransfer');
    const alpha = doc.createElementNS(SVG, 'feFuncA');
    for (const [key, value] of [['type', 'linear'], ['slope', '2'], ['intercept', '-0.5']]) alpha.setAttribute(key, value);
    transfer.append(alpha);
    filter.append(transfer);
    svg.append(filter);
    doc.body.append(svg);
  }
  return `url(#${ALPHA_FILTER})`;
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error('script'));
    document.head.append(script);
  });
}

// Whether the blur can run here: WebGL is there and no segmentation has
// stalled on this page. Listeners hear a change (the settings hide the choice).
let usable = null;
const usableListeners = new Set();

function webglAvailable(doc) {
  try {
    const canvas = doc.createElement('canvas');
    const gl = canvas.getContext('webgl2') ?? canvas.getContext('webgl');
    gl?.getExtension('WEBGL_lose_context')?.loseContext();
    return !!gl;
  } catch {
    return false;
  }
}

export const blurSupport = {
  /** True when the blur can be offered; WebGL is probed once per page. */
  available(doc = globalThis.document) {
    if (usable === null) usable = !!doc && webglAvailable(doc);
    return usable;
  },
  subscribe(listener) {
    usableListeners.add(listener);
    return () => usableListeners.delete(listener);
  },
  /** The blur cannot run here after all. */
  lost() {
    if (usable === false) return;
    usable = false;
    for (const listener of usableListeners) listener(false);
  },
  /** Forgets what was found (tests). */
  reset() {
    usable = null;
  },
};

const STALLED = Symbol('stalled');

/** `promise`, or STALLED once `ms` pass without it settling. */
function within(promise, ms) {
  let timer;
  return Promise.race([promise, new Promise((resolve) => (timer = setTimeout(resolve, ms, STALLED)))]).finally(() =>
    clearTimeout(timer),
  );
}

const canvasOf = (width, height) => Object.assign(document.createElement('canvas'), { width, height });

let segmenter = null;

/** The page's one segmenter: {segment(image) -> promise of the mask picture}; a failure is forgotten. */
export function loadSegmenter() {
  if (!segmenter) {
    segmenter = (async () => {
      serveSameOriginFetch();
      if (!globalThis.SelfieSegmentation) await loadScript(RUNTIME);
      const solution = new globalThis.SelfieSegmentation({
        locateFile: (file) => (file.endsWith('.tflite') ? MODEL : `/mediapipe/${file}`),
      });
      solution.setOptions({ modelSelection: 1, selfieMode: false });
      let deliver = null;
      solution.onResults((results) => deliver?.(results.segmentationMask));
      await solution.initialize();
      // One frame at a time: the mask of a `send` arrives through onResults before it resolves.
      const model = {
        async segment(image) {
          let mask = null;
          deliver = (m) => (mask = m);
          await solution.send({ image });
          deliver = null;
          return mask;
        },
      };
      // The first answer builds the model's GL programs and takes longest:
      // given once here, so that a camera's frames are held to the short limit.
      if ((await within(model.segment(canvasOf(MASK_WIDTH, MASK_WIDTH)), WARM_UP_MS)) === STALLED) {
        blurSupport.lost();
        throw new DOMException('no segmentation', 'TimeoutError');
      }
      return model;
    })();
    segmenter.catch((error) => {
      logProblem(MODEL_FAILED, error);
      segmenter = null;
    });
  }
  return segmenter;
}

// The segmenter stalled: said once, the page's segmenter forgotten (its
// pending frame never returns), and the blur no longer offered.
function stalled(support) {
  logProblem(MODEL_FAILED, { name: 'TimeoutError' });
  segmenter = null;
  support.lost();
}

// Resolves once `video` has a frame to draw, false when none came in time.
function firstFrame(video, ms) {
  if (video.readyState >= 2) return Promise.resolve(true);
  return within(
    new Promise((resolve) => video.addEventListener('loadeddata', () => resolve(true), { once: true })),
    ms,
  ).then((got) => got === true);
}

/**
 * `track` blurred by the radius of `mode` ("blur", "strong"); "none", no
 * WebGL, a model that cannot be loaded or one whose first segmentation does
 * not answer within SEGMENT_PATIENCE_MS gives `track` itself. A later stall
 * sends the plain picture through the same output. `onStep({segmentMs,
 * blendMs})` hears each frame's costs (the benchmark).
 */
export async function applyBackground(
  track,
  mode,
  { load = loadSegmenter, onStep = null, patienceMs = SEGMENT_PATIENCE_MS, support = blurSupport } = {},
) {
  const radius = BLUR_RADIUS[mode];
  if (!radius) return track;
  if (!support.available()) {
    logProblem(MODEL_FAILED, { name: 'NotSupportedError' });
    return track;
  }
  let model;
  try {
    model = await load();
  } catch {
    return track;
  }
  const { width, height } = frameSize(track);
  const video = Object.assign(document.createElement('video'), { muted: true, playsInline: true, srcObject: new MediaStream([track]) });
  video.play().catch(() => {});
  const dropVideo = () => {
    video.pause();
    video.srcObject = null;
  };
  const output = canvasOf(width, height);
  const person = canvasOf(width, height);
  const maskInput = canvasOf(MASK_WIDTH, maskHeight(width, height));
  const soft = canvasOf(MASK_WIDTH, maskInput.height);
  const out = output.getContext('2d', { alpha: false });
  const personCtx = person.getContext('2d');
  const inputCtx = maskInput.getContext('2d');
  const softCtx = soft.getContext('2d');
  // The 3-pixel feather of the full-size mask, applied at the mask's size.
  const feather = (MASK_FEATHER_PX * MASK_WIDTH) / width;
  const maskFilters = `${maskFilter()} blur(${feather}px)`;

  let running = true;
  let pending = false;
  let haveMask = false;
  let plain = false;

  function keepMask(found) {
    if (!found) return;
    softCtx.clearRect(0, 0, soft.width, soft.height);
    softCtx.filter = maskFilters;
    softCtx.drawImage(found, 0, 0, soft.width, soft.height);
    softCtx.filter = 'none';
    haveMask = true;
  }

  // One segmentation of the current frame: whether it answered in time.
  async function segmentNow() {
    inputCtx.drawImage(video, 0, 0, maskInput.width, maskInput.height);
    const found = await within(model.segment(maskInput).catch(() => null), patienceMs);
    if (found === STALLED) return false;
    keepMask(found);
    return true;
  }

  // The first frame decides: a segmenter that does not answer gets the camera itself.
  if (!(await firstFrame(video, FIRST_FRAME_MS)) || !(await segmentNow())) {
    if (video.readyState >= 2) stalled(support);
    dropVideo();
    return track;
  }
  const [result] = output.captureStream(FPS).getVideoTracks();

  async function step() {
    pending = false;
    if (!running) return;
    if (video.readyState >= 2) {
      const started = performance.now();
      if (!plain && !(await segmentNow())) {
        plain = true;
        stalled(support);
      }
      if (!running) return;
      const segmented = performance.now();
      if (plain) {
        out.drawImage(video, 0, 0, width, height);
        schedule();
        return;
      }
      out.filter = `blur(${radius}px)`;
      out.drawImage(video, -radius, -radius, width + 2 * radius, height + 2 * radius);
      out.filter = 'none';
      if (haveMask) {
        personCtx.globalCompositeOperation = 'source-over';
        personCtx.clearRect(0, 0, width, height);
        personCtx.drawImage(soft, 0, 0, width, height);
        personCtx.globalCompositeOperation = 'source-in';
        personCtx.drawImage(video, 0, 0, width, height);
        out.drawImage(person, 0, 0);
      }
      onStep?.({ segmentMs: segmented - started, blendMs: performance.now() - segmented });
    }
    schedule();
  }

  // The next step on the video's next frame, or after 40 ms, whichever comes first; one at a time.
  function schedule() {
    if (!running || pending) return;
    pending = true;
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      step();
    };
    const timer = setTimeout(once, STEP_MS);
    video.requestVideoFrameCallback?.(once);
  }

  const stopOutput = result.stop.bind(result);
  function end() {
    if (!running) return;
    running = false;
    track.stop();
    stopOutput();
    dropVideo();
  }
  result.stop = end;
  track.addEventListener('ended', () => {
    if (!running) return;
    end();
    result.dispatchEvent(new Event('ended'));
  });
  schedule();
  return result;
}
