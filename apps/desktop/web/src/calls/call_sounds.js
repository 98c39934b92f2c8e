// The call sounds, made by oscillators in one audio context for the page's
// life (no sound files): the dial and ring tones repeat until stopped, the
// end tone and the speaker test play once. The context plays through an
// audio element, whose output device can be chosen where a context's cannot
// (the program's web engine has no AudioContext.setSinkId). Between sounds
// both rest: a running context and a playing element cost the audio threads
// their work all through a call, for silence.
import * as clock from '../store/clock.js';
import { routeToOutput } from './output_device.js';

const LEAD_S = 0.03;
const ONCE_LEAD_S = 0.02;
const RISE_S = 0.02;
const FALL_S = 0.04;
/** How long after the last note the context is let rest. */
const REST_AFTER_MS = 500;

/** The tone patterns: [frequency Hz, start s, length s, peak, wave]. */
export const PATTERNS = {
  dial: { every: 5000, notes: [[425, 0, 1, 0.08, 'sine']] },
  ring: {
    every: 2600,
    notes: [0, 0.9].flatMap((from) =>
      [659.25, 830.61, 987.77, 830.61].map((f, i) => [f, from + i * 0.16, 0.15, 0.1, 'triangle']),
    ),
  },
  end: { notes: [[480, 0, 0.18, 0.08, 'sine'], [360, 0.22, 0.24, 0.08, 'sine']] },
  speakerTest: { notes: [523.25, 659.25, 783.99].map((f, i) => [f, i * 0.12, 0.5, 0.08, 'triangle']) },
};

/** The gain envelope of one tone as [time, value] points. */
export function envelope(start, length, peak) {
  return [
    [start, 0],
    [start + RISE_S, peak],
    [start + length - FALL_S, peak],
    [start + length, 0],
  ];
}

export function createCallSounds({
  AudioContextImpl = globalThis.AudioContext,
  createAudio = () => new Audio(),
  speakerId = () => null,
} = {}) {
  let context = null;
  let output = null;
  let player = null;
  let routedTo;
  let repeating = 0;
  let playing = 0;
  let until = 0; // context time the last scheduled note ends
  let restTimer = null;

  // Once nothing repeats, nothing is about to play and the last note is over.
  function rest() {
    clock.cancel(restTimer);
    restTimer = null;
    if (!context || repeating > 0 || playing > 0) return;
    const left = until - context.currentTime;
    if (left > 0) {
      restTimer = clock.after(left * 1000 + REST_AFTER_MS, rest);
      return;
    }
    player.pause?.();
    context.suspend?.().catch?.(() => {});
  }

  async function ready() {
    if (!context) {
      context = new AudioContextImpl();
      output = context.createMediaStreamDestination();
      player = createAudio();
      player.srcObject = output.stream;
    }
    const sink = speakerId() ?? '';
    if (routedTo !== sink) {
      routedTo = sink;
      await routeToOutput(player, sink);
    }
    if (context.state === 'suspended') await context.resume().catch(() => {});
    if (player.paused !== false) player.play()?.catch?.(() => {});
    return context;
  }

  function tone(ctx, at, [frequency, start, length, peak, wave]) {
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = wave;
    osc.frequency.value = frequency;
    for (const [time, value] of envelope(at + start, length, peak)) {
      if (time === at + start) gain.gain.setValueAtTime(value, time);
      else gain.gain.linearRampToValueAtTime(value, time);
    }
    osc.connect(gain).connect(output);
    osc.start(at + start);
    osc.stop(at + start + length + RISE_S);
    until = Math.max(until, at + start + length + RISE_S);
  }

  async function play(pattern, lead) {
    playing++;
    clock.cancel(restTimer);
    try {
      const ctx = await ready();
      for (const note of pattern.notes) tone(ctx, ctx.currentTime + lead, note);
    } finally {
      playing--;
      rest();
    }
  }

  function repeat(pattern) {
    let stopped = false;
    repeating++;
    const once = () => !stopped && play(pattern, LEAD_S).catch(() => {});
    once();
    const timer = clock.every(pattern.every, once);
    return () => {
      if (stopped) return;
      stopped = true;
      clock.stopEvery(timer);
      repeating--;
      rest();
    };
  }

  return {
    dial: () => repeat(PATTERNS.dial),
    ring: () => repeat(PATTERNS.ring),
    end: () => play(PATTERNS.end, ONCE_LEAD_S).catch(() => {}),
    speakerTest: () => play(PATTERNS.speakerTest, ONCE_LEAD_S).catch(() => {}),
  };
}
