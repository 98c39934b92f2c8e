// The microphone chain of a call: the device (with the web view's own noise
// suppression in "standard" mode) -> an optional denoiser node -> a gain node
// -> one output track. The output track is the one the peer connections
// send, and it stays the same object across device and mode changes.
import { micConstraints } from './devices.js';

const SAMPLE_RATE = 48000;
const GAIN_TIME_S = 0.02;

/** The audio context a chain runs in. */
export const newMicContext = (AudioContextImpl) => new AudioContextImpl({ latencyHint: 'interactive', sampleRate: SAMPLE_RATE });

/**
 * `createDenoiser(context)` resolves to an audio node for the "strong" mode
 * (with a `stop()`), or null when none can be made; without one "strong"
 * runs as "standard". `context`: one made by `newMicContext` ahead of time,
 * else a new one; a lent one goes back through `release(context)` on close
 * instead of being closed.
 */
export function createMicPipeline({
  gain = 1,
  mode = 'strong',
  getUserMedia,
  AudioContextImpl,
  context = newMicContext(AudioContextImpl),
  release = null,
  createDenoiser = async () => null,
}) {
  const level = context.createGain();
  level.gain.value = gain;
  const destination = context.createMediaStreamDestination();
  level.connect(destination);
  const output = destination.stream.getAudioTracks()[0];

  let requested = mode;
  let denoiser = null;
  let source = null;
  let raw = null;
  let deviceId;
  let closed = false;
  let muted = false;

  // A muted chain takes the microphone off the graph: the track sends
  // silence anyway, and the denoiser then does no work.
  function connectSource() {
    if (source && !muted) source.connect(denoiser ?? level);
  }

  function dropDenoiser() {
    if (!denoiser) return;
    denoiser.stop?.();
    denoiser.disconnect();
    denoiser = null;
  }

  const pipeline = {
    output,
    /** The mode in effect. */
    get mode() {
      if (requested !== 'strong') return requested;
      return denoiser ? 'strong' : 'standard';
    },

    /** Opens device `id` (null: the default); rejects when it cannot be opened. */
    async useMicrophone(id) {
      deviceId = id;
      // A resting context wakes while the device opens.
      const waking = context.state === 'suspended' ? context.resume().catch(() => {}) : null;
      if (requested === 'strong' && !denoiser) {
        denoiser = await createDenoiser(context).catch(() => null);
        denoiser?.connect(level);
      }
      const stream = await getUserMedia(micConstraints(id, pipeline.mode));
      if (closed) {
        stream.getTracks().forEach((t) => t.stop());
        return;
      }
      source?.disconnect();
      raw?.getTracks().forEach((t) => t.stop());
      raw = stream;
      source = context.createMediaStreamSource(stream);
      connectSource();
      await waking;
    },

    async setNoiseMode(next) {
      requested = next;
      if (next !== 'strong') dropDenoiser();
      if (raw) await pipeline.useMicrophone(deviceId);
    },

    get muted() {
      return muted;
    },

    /** Mutes or unmutes the output track. */
    setMuted(on) {
      if (closed || !!on === muted) return;
      muted = !!on;
      output.enabled = !muted;
      if (muted) source?.disconnect();
      else connectSource();
    },

    setLevel(value) {
      level.gain.setTargetAtTime(value, context.currentTime, GAIN_TIME_S);
    },

    close() {
      closed = true;
      dropDenoiser();
      source?.disconnect();
      raw?.getTracks().forEach((t) => t.stop());
      output.stop();
      level.disconnect();
      if (release) release(context);
      else context.close().catch(() => {});
    },
  };
  return pipeline;
}
