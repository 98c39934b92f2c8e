// One voice recording: the microphone opened when the user pressed the
// button, an analyser for the level, a media recorder delivering Opus in
// WebM every 250 ms. It finishes once: sent (long enough), refused as too
// short, or dropped; `close()` (the chat changed, the window locked) drops it.
import { CHUNK_MS, LEVEL_EVERY_MS, LIVE_BARS, RECORDER_FORMAT, VOICE_MAX_MS, VOICE_TYPE, recordingOutcome, levelOf, waveformText } from './voice_rules.js';

const stopTracks = (stream) => stream?.getTracks().forEach((t) => t.stop());

/**
 * `deps`: {getUserMedia, AudioContextImpl, MediaRecorderImpl, clock}.
 * `micId`: the chosen microphone or null. `on`: {tick({elapsed, bars}),
 * failed(error) (the microphone did not open), short(), sent({bytes,
 * durationMs, wave}) (to send), done()}.
 */
export function startRecording(deps, micId, on) {
  const { clock } = deps;
  let stream = null;
  let context = null;
  let recorder = null;
  let analyser = null;
  let timer = null;
  let startedAt = null;
  let finished = false;
  const chunks = [];
  const levels = [];

  function release() {
    if (timer !== null) clock.stopEvery(timer);
    timer = null;
    stopTracks(stream);
    context?.close().catch(() => {});
  }

  function tick() {
    const bytes = new Uint8Array(analyser.fftSize);
    analyser.getByteTimeDomainData(bytes);
    levels.push(levelOf(bytes));
    const elapsed = clock.now() - startedAt;
    on.tick({ elapsed, bars: levels.slice(-LIVE_BARS) });
    if (elapsed >= VOICE_MAX_MS) finish(true);
  }

  function finish(send) {
    if (finished) return;
    finished = true;
    const durationMs = startedAt === null ? 0 : clock.now() - startedAt;
    const outcome = recordingOutcome(durationMs, send);
    if (outcome !== 'send') {
      if (recorder?.state === 'recording') recorder.stop();
      release();
      if (outcome === 'short') on.short();
      on.done();
      return;
    }
    if (timer !== null) clock.stopEvery(timer);
    timer = null;
    const wave = waveformText(levels);
    recorder.addEventListener('stop', () => {
      release();
      const body = new Blob(chunks, { type: VOICE_TYPE });
      on.done();
      on.sent({ body, durationMs, wave });
    });
    recorder.stop();
  }

  (async () => {
    try {
      const audio = { echoCancellation: true, noiseSuppression: true, ...(micId ? { deviceId: { exact: micId } } : {}) };
      stream = await deps.getUserMedia({ audio, video: false });
    } catch (error) {
      if (finished) return;
      finished = true;
      on.failed(error);
      on.done();
      return;
    }
    if (finished) return stopTracks(stream);
    context = new deps.AudioContextImpl();
    analyser = context.createAnalyser();
    analyser.fftSize = 512;
    context.createMediaStreamSource(stream).connect(analyser);
    recorder = new deps.MediaRecorderImpl(stream, RECORDER_FORMAT);
    recorder.addEventListener('dataavailable', (event) => {
      if (event.data?.size > 0) chunks.push(event.data);
    });
    recorder.start(CHUNK_MS);
    startedAt = clock.now();
    timer = clock.every(LEVEL_EVERY_MS, tick);
  })();

  return {
    send: () => finish(true),
    cancel: () => finish(false),
    close: () => finish(false),
  };
}
