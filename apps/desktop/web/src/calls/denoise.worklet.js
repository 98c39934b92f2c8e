// The "rnnoise" audio processor: RNNoise (its WebAssembly inlined in the
// package's synchronous build, since a worklet cannot fetch) over one
// channel at 48 kHz. "stop" frees it; failures go back as texts "error…".
import createRNNWasmModuleSync from '@jitsi/rnnoise-wasm/dist/rnnoise-sync.js';
import { FRAME, createFramer } from './rnnoise_frames.js';

// RNNoise takes samples in the 16-bit range.
const SCALE = 32768;

class RnnoiseProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.alive = true;
    try {
      const wasm = createRNNWasmModuleSync();
      const state = wasm._rnnoise_create(0);
      const buffer = wasm._malloc(FRAME * 4);
      const at = buffer >> 2;
      this.free = () => {
        wasm._rnnoise_destroy(state);
        wasm._free(buffer);
      };
      this.framer = createFramer((frame) => {
        const heap = wasm.HEAPF32;
        for (let i = 0; i < FRAME; i++) heap[at + i] = frame[i] * SCALE;
        wasm._rnnoise_process_frame(state, buffer, buffer);
        for (let i = 0; i < FRAME; i++) frame[i] = wasm.HEAPF32[at + i] / SCALE;
      });
    } catch (error) {
      this.alive = false;
      this.port.postMessage('error: ' + (error?.message ?? String(error)));
    }
    this.port.onmessage = (event) => {
      if (event.data === 'stop') this.stop();
    };
  }

  stop() {
    if (!this.alive) return;
    this.alive = false;
    this.free?.();
  }

  process(inputs, outputs) {
    if (!this.alive) return false;
    const input = inputs[0]?.[0];
    const output = outputs[0][0];
    if (!input) {
      output.fill(0);
      return true;
    }
    try {
      this.framer.process(input, output);
    } catch (error) {
      this.port.postMessage('error: ' + (error?.message ?? String(error)));
      this.stop();
      return false;
    }
    return true;
  }
}

registerProcessor('rnnoise', RnnoiseProcessor);
