// The "strong" noise suppression of the microphone chain: the RNNoise worklet
// node, its module loaded once per audio context. Any failure gives no node,
// and the chain then runs the web view's own suppression.
import workletUrl from './denoise.worklet.js?worker&url';
import { logProblem } from './problems.js';

const loaded = new WeakMap(); // context -> promise of the module

/** Starts loading the module into `context` (once); a failure is forgotten, so a later use tries again. */
export function loadDenoiser(context, url = workletUrl) {
  if (!loaded.has(context)) {
    const loading = context.audioWorklet.addModule(url);
    loaded.set(context, loading);
    loading.catch(() => loaded.delete(context));
  }
  return loaded.get(context);
}

/** A node of the "rnnoise" processor in `context` with its `stop()` and `start()` (it starts running), or null. */
export async function createDenoiser(context, { url = workletUrl, NodeImpl = globalThis.AudioWorkletNode, log = logProblem, warn = globalThis.console.warn } = {}) {
  try {
    await loadDenoiser(context, url);
    const node = new NodeImpl(context, 'rnnoise', { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
    node.port.onmessage = (event) => {
      // The worklet's own texts (no media, no addresses).
      if (typeof event.data === 'string' && event.data.startsWith('error')) warn('RNNoise: ' + event.data);
    };
    node.stop = () => node.port.postMessage('stop');
    node.start = () => node.port.postMessage('start');
    return node;
  } catch (error) {
    log('gürültü engelleme yüklenemedi', error);
    return null;
  }
}
