// The microphone chain's audio context for a call that rings, made while it
// rings with the denoiser's module loading: the module is large, and an
// answer would otherwise wait for it before the microphone opens.
import { newMicContext } from './mic_pipeline.js';

/** `load(context)` starts the denoiser's module loading into `context`. */
export function createWarmMic({ AudioContextImpl, load }) {
  let context = null;
  return {
    warm() {
      if (context || !AudioContextImpl) return;
      try {
        context = newMicContext(AudioContextImpl);
        load(context)?.catch?.(() => {});
      } catch {
        context = null;
      }
    },

    /** The context made while ringing, handed over once; null when there is none. */
    take() {
      const taken = context;
      context = null;
      return taken;
    },

    drop() {
      context?.close().catch(() => {});
      context = null;
    },
  };
}
