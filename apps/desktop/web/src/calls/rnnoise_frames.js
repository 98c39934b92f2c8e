// Cuts the audio worklet's 128-sample blocks into RNNoise's 480-sample
// (10 ms at 48 kHz) frames and back. The output runs exactly one frame
// behind the input: a block's samples are out once their frame is done,
// whatever block boundary the frame ends on.
export const FRAME = 480;
const RING = FRAME * 4;

/** `denoise(frame)` cleans a Float32Array of 480 samples in place. */
export function createFramer(denoise) {
  const ring = new Float32Array(RING);
  const frame = new Float32Array(FRAME);
  let written = 0; // samples in, counted from the start
  let done = 0; // samples denoised
  let read = -FRAME; // next sample out: one frame behind

  return {
    /** Takes `input` and fills `output` (same length) with samples one frame old. */
    process(input, output) {
      for (let i = 0; i < input.length; i++) ring[(written + i) % RING] = input[i];
      written += input.length;
      while (written - done >= FRAME) {
        for (let i = 0; i < FRAME; i++) frame[i] = ring[(done + i) % RING];
        denoise(frame);
        for (let i = 0; i < FRAME; i++) ring[(done + i) % RING] = frame[i];
        done += FRAME;
      }
      for (let i = 0; i < output.length; i++, read++) output[i] = read < 0 ? 0 : ring[read % RING];
    },
  };
}
