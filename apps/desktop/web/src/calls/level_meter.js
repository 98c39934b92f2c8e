// A microphone level for the eye: the root mean square of the analyser's
// samples, times 4 and capped at 1, once per animation frame, in the given
// audio context (left open) or one of its own.
const FFT_SIZE = 512;

/** The level of time-domain samples (-1..1). */
export function meterLevel(samples) {
  let sum = 0;
  for (const v of samples) sum += v * v;
  return Math.min(1, Math.sqrt(sum / (samples.length || 1)) * 4);
}

/** Calls `onLevel` every frame with the level of `stream`; returns the stop. */
export function startLevelMeter(stream, onLevel, { context = null, AudioContextImpl = globalThis.AudioContext, frame = globalThis.requestAnimationFrame, cancel = globalThis.cancelAnimationFrame } = {}) {
  const own = context ? null : new AudioContextImpl();
  const into = context ?? own;
  const analyser = into.createAnalyser();
  analyser.fftSize = FFT_SIZE;
  const source = into.createMediaStreamSource(stream);
  source.connect(analyser);
  const samples = new Float32Array(FFT_SIZE);
  let pending = null;
  const step = () => {
    analyser.getFloatTimeDomainData(samples);
    onLevel(meterLevel(samples));
    pending = frame(step);
  };
  pending = frame(step);
  return () => {
    if (pending !== null) cancel(pending);
    pending = null;
    source.disconnect();
    analyser.disconnect();
    own?.close().catch(() => {});
  };
}
