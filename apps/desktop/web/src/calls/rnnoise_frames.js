// Feeds RNNoise's 480-sample (10 ms at 48 kHz) frames from the audio
// worklet's 128-sample blocks. Two frame buffers take turns: one fills with
// the incoming samples while the other, denoised a frame ago, is played out
// from the same position, so the output is exactly one frame behind the
// input and every sample is copied once in and once out (scaled on the way),
// with no allocation. A block runs as at most two plain loops, split where a
// frame fills, so the per-sample loop has no test of its own.
export const FRAME = 480;
const FLUSH_FRAMES = 4;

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
  let taken = false; // input came in since the denoiser was last cleared
  let flushing = 0; // silent frames the denoiser still needs before nothing earlier can come out

  function clear() {
    buffers[0].fill(0);
    buffers[1].fill(0);
    slot = 0;
    pos = 0;
  }
  clear();

  function flushStep() {
    denoise(0);
    if (stale()) buffers = frames();
    buffers[0].fill(0);
    flushing -= 1;
  }

  return {
    /** Takes `input` and fills `output` (same length) with samples one frame old. */
    process(input, output) {
      // Input back within a clearing: it is finished first.
      while (flushing) flushStep();
      taken = true;
      const n = input.length;
      let i = 0;
      while (i < n) {
        const filling = buffers[slot];
        const ready = buffers[1 - slot];
        const end = Math.min(n, i + FRAME - pos);
        let p = pos;
        for (; i < end; i++, p++) {
          output[i] = ready[p] * unscale;
          filling[p] = input[i] * scale;
        }
        pos = p;
        if (pos === FRAME) {
          denoise(slot);
          if (stale()) buffers = frames();
          slot = 1 - slot;
          pos = 0;
        }
      }
    },

    /**
     * Called while no input comes (the microphone muted): forgets what was
     * taken in, so that nothing from before comes out after. The frames go
     * back to silence and the denoiser runs over four silent frames, one a
     * call, which clear its own memory of the earlier ones (its window's
     * overlap, the pitch filter's look-back of 1728 samples): what is left
     * is its input filter's decay, under 4 in the 16-bit range.
     */
    reset() {
      if (taken) {
        taken = false;
        clear();
        flushing = FLUSH_FRAMES;
      }
      if (flushing) flushStep();
    },
  };
}
