// Feeds RNNoise's 480-sample (10 ms at 48 kHz) frames from the audio
// worklet's 128-sample blocks. Two frame buffers take turns: one fills with
// the incoming samples while the other, denoised a frame ago, is played out
// from the same position, so the output is exactly one frame behind the
// input and every sample is copied once in and once out, with no allocation.
export const FRAME = 480;

/**
 * `frames()` answers the two Float32Array frame buffers (asked again only
 * when `stale()` says they moved, as a WebAssembly heap's views do when its
 * memory grows); `denoise(slot)` cleans buffer `slot` (0 or 1) in place.
 * Samples go in multiplied by `scale` and come out divided by it.
 */
export function createFramer({ frames, denoise, stale = () => false, scale = 1 }) {
  const unscale = 1 / scale;
  let buffers = frames();
  let slot = 0; // the buffer filling
  let pos = 0;
  buffers[0].fill(0);
  buffers[1].fill(0);

  return {
    /** Takes `input` and fills `output` (same length) with samples one frame old. */
    process(input, output) {
      let filling = buffers[slot];
      let ready = buffers[1 - slot];
      for (let i = 0; i < input.length; i++) {
        output[i] = ready[pos] * unscale;
        filling[pos] = input[i] * scale;
        if (++pos === FRAME) {
          denoise(slot);
          if (stale()) buffers = frames();
          slot = 1 - slot;
          pos = 0;
          filling = buffers[slot];
          ready = buffers[1 - slot];
        }
      }
    },
  };
}
