// The camera picture with its background blurred: a selfie-segmentation
// model (MediaPipe's, served from the page's own /mediapipe and /models)
// finds the person in a 256-pixel-wide copy of each frame; the frame is
// drawn blurred, and the person drawn sharp over it through the mask. The
// output is a canvas track, which keeps flowing whatever the model does:
// the whole frame blurred while the model loads, the plain picture while it
// fails to answer, the person sharp again once it does. Without WebGL (so
// without a model that can run) the camera track goes as it is.
import { logProblem } from './problems.js';
import { glPainter } from './blur_gl.js';
import { serveSameOriginFetch } from './page_fetch.js';

export const BLUR_RADIUS = { blur: 11, strong: 22 };
const DEFAULT_SIZE = { width: 1280, height: 720 };
const MASK_WIDTH = 256;
const FPS = 30;
const STEP_MS = 40;
const MASK_FEATHER_PX = 3;

// How long a frame handed to a loaded model may wait for its mask before the
// plain picture goes instead; an answer within it brings the blur back.
export const SEGMENT_PATIENCE_MS = 2000;
export const MODEL_FAILED = 'arka plan modeli yüklenemedi';
const GL_FAILED = 'arka plan WebGL ile çizilemedi';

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

// Whether the blur can run on this page: WebGL probed once (the settings
// offer no blur without it), and which outputs send the plain picture
// because the model has not answered (the settings say so).
let webgl = null;
let softwareGl = false;
const plainOutputs = new Set();
const supportListeners = new Set();

// WebGL drawn by the processor, not a GPU (the blocklist ignored on a
// machine without one): there the model's GPU delegate runs on an emulated
// GPU, several times slower than its CPU delegate, and queues its work until
// the queue is full, so that the first second looks fast and the rest not.
const SOFTWARE_RENDERER = /llvmpipe|softpipe|swiftshader|software/i;

function probeWebgl(doc) {
  try {
    const canvas = doc.createElement('canvas');
    const gl = canvas.getContext('webgl2') ?? canvas.getContext('webgl');
    if (!gl) return false;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    softwareGl = SOFTWARE_RENDERER.test(String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER)));
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return true;
  } catch {
    return false;
  }
}

export const blurSupport = {
  /** True when the page has WebGL, which the model needs. */
  available(doc = globalThis.document) {
    if (webgl === null) webgl = !!doc && probeWebgl(doc);
    return webgl;
  },
  /** True when the page's WebGL is drawn in software (no GPU behind it). */
  softwareGl(doc = globalThis.document) {
    return this.available(doc) && softwareGl;
  },
  /** True while some blurred camera sends its plain picture instead. */
  stalled: () => plainOutputs.size > 0,
  /** `listener()` hears every change of `stalled()`; returns its removal. */
  subscribe(listener) {
    supportListeners.add(listener);
    return () => supportListeners.delete(listener);
  },
  /** `output` sends the plain picture (`on`) or the blurred one again. */
  plain(output, on) {
    const was = plainOutputs.size > 0;
    if (on) plainOutputs.add(output);
    else plainOutputs.delete(output);
    if (was !== plainOutputs.size > 0) for (const listener of supportListeners) listener();
  },
  /** Forgets the probe, the plain outputs and the segmenter (tests). */
  reset() {
    webgl = null;
    softwareGl = false;
    segmenter = null;
    plainOutputs.clear();
  },
};

let segmenter = null;

// One runtime on its GPU or CPU delegate, initialised.
async function startSolution(cpu) {
  const solution = new globalThis.SelfieSegmentation({
    locateFile: (file) => (file.endsWith('.tflite') ? MODEL : `/mediapipe/${file}`),
  });
  solution.setOptions({ modelSelection: 1, selfieMode: false, useCpuInference: cpu });
  try {
    await solution.initialize();
    return solution;
  } catch (error) {
    solution.close?.().catch?.(() => {});
    throw error;
  }
}

/**
 * The page's one segmenter: {segment(image) -> promise of the mask picture},
 * on the GPU delegate and else the CPU's (at once on software GL); a failure
 * is forgotten.
 */
export function loadSegmenter(support = blurSupport) {
  if (!segmenter) {
    segmenter = (async () => {
      serveSameOriginFetch();
      if (!globalThis.SelfieSegmentation) await loadScript(RUNTIME);
      const solution = support.softwareGl() ? await startSolution(true) : await startSolution(false).catch(() => startSolution(true));
      let deliver = null;
      solution.onResults((results) => {
        // The runtime's copy of the input is not used: freed at once, not at the next collection.
        if (results.image !== results.segmentationMask) results.image?.close?.();
        deliver?.(results.segmentationMask);
      });
      // One frame at a time: the mask of a `send` arrives through onResults before it resolves.
      return {
        async segment(image) {
          let mask = null;
          deliver = (m) => (mask = m);
          await solution.send({ image });
          deliver = null;
          return mask;
        },
      };
    })();
    segmenter.catch((error) => {
      logProblem(MODEL_FAILED, error);
      segmenter = null;
    });
  }
  return segmenter;
}

const canvasOf = (width, height) => Object.assign(document.createElement('canvas'), { width, height });

/**
 * The composite on 2D canvases, where the output gives no WebGL: the frame
 * blurred onto the output, enlarged by the radius on every side so the
 * edges stay bright; the mask scaled up with its feather on a person layer,
 * the frame drawn into it "source-in", and the layer over the output.
 */
function canvasPainter(output, { width, height, radius, maskWidth, maskHeight: maskH, featherPx }) {
  const person = canvasOf(width, height);
  const soft = canvasOf(maskWidth, maskH);
  const out = output.getContext('2d', { alpha: false });
  const personCtx = person.getContext('2d');
  const softCtx = soft.getContext('2d');
  // The feather of the full-size mask, applied at the mask's size.
  const maskFilters = `${maskFilter()} blur(${(featherPx * maskWidth) / width}px)`;
  return {
    mask(image) {
      softCtx.clearRect(0, 0, soft.width, soft.height);
      softCtx.filter = maskFilters;
      softCtx.drawImage(image, 0, 0, soft.width, soft.height);
      softCtx.filter = 'none';
    },
    draw(video, how) {
      if (how === 'plain') {
        out.drawImage(video, 0, 0, width, height);
        return;
      }
      out.filter = `blur(${radius}px)`;
      out.drawImage(video, -radius, -radius, width + 2 * radius, height + 2 * radius);
      out.filter = 'none';
      if (how !== 'masked') return;
      personCtx.globalCompositeOperation = 'source-over';
      personCtx.clearRect(0, 0, width, height);
      personCtx.drawImage(soft, 0, 0, width, height);
      personCtx.globalCompositeOperation = 'source-in';
      personCtx.drawImage(video, 0, 0, width, height);
      out.drawImage(person, 0, 0);
    },
  };
}

/**
 * The output canvas as a track: {track, drawn()}, `drawn()` after each
 * frame. Where the web view can make tracks from frames, each drawn frame is
 * handed over as it is (the canvas capture of Qt's engine drops about half
 * of them when the page is busy, and costs a readback each); else the
 * canvas is captured at 30 frames per second.
 */
function outputTrack(canvas, scope = globalThis) {
  const { MediaStreamTrackGenerator: Generator, VideoFrame: Frame } = scope;
  if (typeof Generator !== 'function' || typeof Frame !== 'function') {
    const [track] = canvas.captureStream(FPS).getVideoTracks();
    return { track, drawn() {} };
  }
  const track = new Generator({ kind: 'video' });
  const writer = track.writable.getWriter();
  writer.closed.catch(() => {});
  let last = 0;
  return {
    track,
    drawn() {
      // A frame the track has not taken yet is not queued behind: this one is skipped.
      if (track.readyState === 'ended' || !(writer.desiredSize > 0)) return;
      // Microseconds, rising even within one millisecond.
      last = Math.max(last + 1, Math.round(performance.now() * 1000));
      let frame = null;
      try {
        frame = new Frame(canvas, { timestamp: last });
      } catch {
        return;
      }
      writer.write(frame).catch(() => frame.close());
    },
  };
}

const TIMED_OUT = Symbol('timed out');

/** `promise`'s value, or TIMED_OUT once `ms` pass without it settling. */
function within(promise, ms) {
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(resolve, Math.max(0, ms), TIMED_OUT)));
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

/**
 * `track` blurred by the radius of `mode` ("blur", "strong"); "none", or a
 * page without WebGL, gives `track` itself. The output never waits for the
 * model: until it answers, the frame goes blurred whole; a frame it has not
 * answered within `patienceMs` of being handed over, or a model that cannot
 * be loaded, sends the plain picture (said through `support`) until it
 * answers in time again. `onStep({grabMs, segmentMs, maskMs, blendMs})`
 * hears each frame's costs on the page's side (the benchmark): the model's
 * copy of the frame, the wait for its mask, taking the mask in, drawing the
 * output.
 */
export function applyBackground(
  track,
  mode,
  { load = loadSegmenter, onStep = null, patienceMs = SEGMENT_PATIENCE_MS, support = blurSupport, now = () => performance.now() } = {},
) {
  const radius = BLUR_RADIUS[mode];
  if (!radius) return Promise.resolve(track);
  if (!support.available()) {
    logProblem(MODEL_FAILED, { name: 'NotSupportedError' });
    return Promise.resolve(track);
  }
  const { width, height } = frameSize(track);
  const video = Object.assign(document.createElement('video'), { muted: true, playsInline: true, srcObject: new MediaStream([track]) });
  video.play().catch(() => {});
  const maskInput = canvasOf(MASK_WIDTH, maskHeight(width, height));
  const inputCtx = maskInput.getContext('2d');
  const sizes = { width, height, radius, maskWidth: maskInput.width, maskHeight: maskInput.height, featherPx: MASK_FEATHER_PX };
  let output = canvasOf(width, height);
  let painter = null;
  try {
    painter = glPainter(output, sizes);
  } catch (error) {
    // A canvas that once gave WebGL gives no 2D context: a fresh one for the canvas painter.
    logProblem(GL_FAILED, error);
    output = canvasOf(width, height);
  }
  painter ??= canvasPainter(output, sizes);
  const sink = outputTrack(output);
  const result = sink.track;

  let running = true;
  // A next step is waited for; a step is under way; its time came during one.
  let pending = false;
  let busy = false;
  let due = false;
  let haveMask = false;
  let model = null;
  // The segmentation under way (one at a time: the runtime takes one frame
  // at a time) and when its frame was handed over.
  let inFlight = null;
  let handedAt = 0;
  let plain = false;

  const setPlain = (on) => {
    if (plain === on) return;
    plain = on;
    if (on) logProblem(MODEL_FAILED, { name: 'TimeoutError' });
    support.plain?.(result, on);
  };

  load().then(
    (loaded) => {
      if (running) model = loaded;
    },
    () => {
      if (running) setPlain(true);
    },
  );

  // The costs of the frame under way, for `onStep`.
  let costs = { grabMs: 0, maskMs: 0 };

  function keepMask(found) {
    if (!found) return;
    const started = now();
    painter.mask(found);
    costs.maskMs = now() - started;
    haveMask = true;
    // The runtime hands over a new picture each frame: freed now, not at the next collection.
    found.close?.();
  }

  function handOver() {
    const started = now();
    inputCtx.drawImage(video, 0, 0, maskInput.width, maskInput.height);
    const handed = (handedAt = now());
    costs = { grabMs: handed - started, maskMs: 0 };
    inFlight = (async () => {
      try {
        const found = await model.segment(maskInput);
        if (running) keepMask(found);
        else found?.close?.();
      } catch {
        // The last mask stays in use.
      }
      inFlight = null;
      // Answering in time again: the blur comes back.
      if (running && now() - handed <= patienceMs) setPlain(false);
    })();
  }

  async function step() {
    pending = false;
    due = false;
    if (!running) return;
    busy = true;
    // The next frame is watched for from the start: one that comes while this
    // step segments is taken as soon as it has drawn, not a frame later.
    schedule();
    if (video.readyState >= 2) {
      const started = now();
      costs = { grabMs: 0, maskMs: 0 };
      if (model && !inFlight) handOver();
      // The mask of this frame is waited for only while the model keeps its time.
      if (inFlight && !plain && (await within(inFlight, handedAt + patienceMs - now())) === TIMED_OUT) setPlain(true);
      if (!running) return;
      const segmented = now();
      painter.draw(video, plain ? 'plain' : haveMask ? 'masked' : 'blurred');
      sink.drawn();
      onStep?.({ ...costs, segmentMs: segmented - started - costs.grabMs - costs.maskMs, blendMs: now() - segmented });
    }
    busy = false;
    if (due) step();
  }

  // The next step on the video's next frame, or 40 ms after this one began,
  // whichever comes first, and never while a step runs; one at a time.
  function schedule() {
    if (!running || pending) return;
    pending = true;
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (busy) due = true;
      else step();
    };
    const timer = setTimeout(once, STEP_MS);
    video.requestVideoFrameCallback?.(once);
  }

  const stopOutput = result.stop.bind(result);
  function end() {
    if (!running) return;
    running = false;
    support.plain?.(result, false);
    track.stop();
    stopOutput();
    video.pause();
    video.srcObject = null;
  }
  result.stop = end;
  track.addEventListener('ended', () => {
    if (!running) return;
    end();
    result.dispatchEvent(new Event('ended'));
  });
  schedule();
  return Promise.resolve(result);
}
