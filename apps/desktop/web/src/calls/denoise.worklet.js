// The "rnnoise" audio processor: RNNoise (its WebAssembly inlined in the
// package's synchronous build, since a worklet cannot fetch) over one
// channel at 48 kHz. "stop" frees RNNoise's state and "start" makes it
// again: the page keeps one node for its life (a node let go is never run
// again to end itself), so the module is made once and only the state
// follows the calls. Failures go back as texts "error…".
import createRNNWasmModuleSync from '@jitsi/rnnoise-wasm/dist/rnnoise-sync.js';
import { FRAME, createFramer } from './rnnoise_frames.js';

// RNNoise takes samples in the 16-bit range.
const SCALE = 32768;

class RnnoiseProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.alive = false;
    this.failed = false;
    try {
      this.wasm = createRNNWasmModuleSync();
      this.start();
    } catch (error) {
      this.fail(error);
    }
    this.port.onmessage = (event) => {
      if (event.data === 'stop') this.stop();
      else if (event.data === 'start') this.start();
    };
  }

  fail(error) {
    this.stop();
    this.failed = true;
    this.port.postMessage('error: ' + (error?.message ?? String(error)));
  }

  start() {
    if (this.alive || this.failed) return;
    const { wasm } = this;
    try {
      const state = wasm._rnnoise_create(0);
      const buffer = wasm._malloc(2 * FRAME * 4);
      const at = buffer >> 2;
      this.free = () => {
        wasm._rnnoise_destroy(state);
        wasm._free(buffer);
      };
      // The frames live in the module's own heap: RNNoise reads and writes them there.
      let heap = null;
      this.framer = createFramer({
        frames: () => {
          heap = wasm.HEAPF32;
          return [heap.subarray(at, at + FRAME), heap.subarray(at + FRAME, at + 2 * FRAME)];
        },
        stale: () => heap.buffer !== wasm.HEAPF32.buffer,
        denoise: (slot) => {
          const frame = buffer + slot * FRAME * 4;
          wasm._rnnoise_process_frame(state, frame, frame);
        },
        scale: SCALE,
      });
      this.alive = true;
    } catch (error) {
      this.fail(error);
    }
  }

  stop() {
    if (!this.alive) return;
    this.alive = false;
    this.framer = null;
    this.free?.();
    this.free = null;
  }

  process(inputs, outputs) {
    if (this.failed) return false;
    const input = inputs[0]?.[0];
    const output = outputs[0][0];
    if (!this.alive) {
      output.fill(0);
      return true;
    }
    try {
      // No input: the chain took the microphone away (muted), so RNNoise
      // only clears what it held and then rests.
      if (input) this.framer.process(input, output);
      else {
        output.fill(0);
        this.framer.reset();
      }
    } catch (error) {
      this.fail(error);
      return false;
    }
    return true;
  }
}

registerProcessor('rnnoise', RnnoiseProcessor);
