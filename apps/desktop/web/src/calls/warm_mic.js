// The calls' microphone audio context, one for the page's life: the web
// engine keeps a closed context's memory until the page goes, so a context
// per call grew the renderer with every call. It is made (with the
// denoiser's module loading, which is large) while a call rings, lent to one
// call's chain at a time, and suspended between calls. Its one denoiser node
// goes with it: a node let go never finishes (a disconnected processor is not
// run again to end itself), so one per call kept each call's RNNoise module
// and heap. A chain stops the node (RNNoise's state goes) and it starts again
// when handed out.
import { newMicContext } from './mic_pipeline.js';

/**
 * `load(context)` starts the denoiser's module loading into `context`;
 * `createDenoiser(context)` resolves to a running denoiser node (with its `stop()` and `start()`) or null.
 */
export function createWarmMic({ AudioContextImpl, load, createDenoiser = async () => null }) {
  let context = null;
  let lent = false;
  let denoiser = null; // promise of the context's one node

  function ensure() {
    if (context || !AudioContextImpl) return context;
    try {
      context = newMicContext(AudioContextImpl);
      load(context)?.catch?.(() => {});
    } catch {
      context = null;
    }
    return context;
  }

  return {
    warm() {
      if (!lent) ensure();
    },

    /**
     * The page's context for one chain, with its `release` to hand it back;
     * null while another chain has it (that one makes its own).
     */
    take() {
      if (lent || !ensure()) return null;
      lent = true;
      return context;
    },

    /** A chain is done with `taken`: it rests, suspended, until the next call. */
    release(taken) {
      if (taken !== context || !lent) return;
      lent = false;
      context.suspend?.().catch?.(() => {});
    },

    /** A running denoiser node for a chain in `of`: in the page's context always the same one, elsewhere a node of its own. */
    async denoiser(of) {
      if (of !== context) return createDenoiser(of);
      const made = !denoiser;
      if (made) {
        denoiser = Promise.resolve(createDenoiser(of));
        // A failure is not kept: the next call tries again.
        denoiser.then((node) => node || (denoiser = null), () => (denoiser = null));
      }
      const node = await denoiser;
      if (node && !made) node.start?.();
      return node;
    },

    /** The call is over: an idle context stays suspended. */
    drop() {
      if (!lent) context?.suspend?.().catch?.(() => {});
    },
  };
}
