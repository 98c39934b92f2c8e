// The microphone test's chain, built as a call's is. It borrows the page's
// one microphone context and denoiser node and meters in that context, so ten
// tests leave nothing behind (the web engine keeps every audio context and
// worklet node it made until the page goes). While a call holds them the test
// makes its own, closed with it.
import { startLevelMeter } from '../calls/level_meter.js';
import { createMicPipeline, newMicContext } from '../calls/mic_pipeline.js';

/**
 * Opens the test's chain on `settings` and meters it into `onLevel`;
 * resolves to `{ pipeline, stream, close() }`, rejects when the microphone cannot be opened.
 * `mic`: the page's microphone (`createWarmMic`).
 */
export async function openMicTest(settings, onLevel, { mic, getUserMedia, AudioContextImpl, MediaStreamImpl, frame, cancel }) {
  const lent = mic.take();
  const context = lent ?? newMicContext(AudioContextImpl);
  const pipeline = createMicPipeline({
    gain: settings.micGain ?? 1,
    mode: settings.noise ?? 'strong',
    getUserMedia,
    AudioContextImpl,
    context,
    release: lent ? (c) => mic.release(c) : null,
    createDenoiser: (c) => mic.denoiser(c),
  });
  try {
    await pipeline.useMicrophone(settings.micId ?? null);
  } catch (error) {
    pipeline.close();
    throw error;
  }
  const stream = new MediaStreamImpl([pipeline.output]);
  const stopMeter = startLevelMeter(stream, onLevel, { context, frame, cancel });
  return {
    pipeline,
    stream,
    close() {
      stopMeter();
      pipeline.close();
    },
  };
}
