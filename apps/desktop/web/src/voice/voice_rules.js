// The rules of voice messages: the limits of a recording, the level sampled
// every 100 ms, the 64-byte waveform made from those samples, and what the
// player draws of a waveform it was sent.
import { base64ToBytes, bytesToBase64 } from '../bridge/bytes.js';

export const VOICE_MIN_MS = 700;
export const VOICE_MAX_MS = 900_000;
export const LEVEL_EVERY_MS = 100;
export const CHUNK_MS = 250;
export const LIVE_BARS = 40;
export const WAVE_BUCKETS = 64;
export const RATES = [1, 1.5, 2];
export const VOICE_NAME = 'sesli-mesaj.webm';
export const VOICE_TYPE = 'audio/webm';
export const RECORDER_FORMAT = { mimeType: 'audio/webm;codecs=opus', audioBitsPerSecond: 32000 };

/** The peak of an analyser's time-domain bytes, 0..1. */
export function levelOf(bytes) {
  let peak = 0;
  for (const b of bytes) peak = Math.max(peak, Math.abs(b - 128));
  return Math.min(1, peak / 128);
}

/** 64 bytes: each bucket the largest of its samples (a short recording repeats samples). */
export function waveform(samples) {
  const n = samples.length;
  const out = new Uint8Array(WAVE_BUCKETS);
  if (!n) return out;
  for (let i = 0; i < WAVE_BUCKETS; i++) {
    const from = Math.floor((i * n) / WAVE_BUCKETS);
    const to = Math.max(from + 1, Math.floor(((i + 1) * n) / WAVE_BUCKETS));
    let peak = 0;
    for (let j = from; j < to; j++) peak = Math.max(peak, samples[j]);
    out[i] = Math.min(255, Math.round(peak * 255));
  }
  return out;
}

export const waveformText = (samples) => bytesToBase64(waveform(samples));

/** A live level bar's height in percent. */
export const liveBar = (level) => Math.min(100, Math.max(8, level * 160));

/** minutes:seconds, the seconds in two digits. */
export function clockText(ms) {
  const seconds = Math.max(0, Math.floor((ms ?? 0) / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

/**
 * How a recording of `ms` ends: "send", "short" (meant to be sent, too
 * short: the user is told) or "drop" (cancelled).
 */
export function recordingOutcome(ms, send) {
  if (!send) return 'drop';
  return ms < VOICE_MIN_MS ? 'short' : 'send';
}

const FLAT = Array.from({ length: WAVE_BUCKETS }, () => 0.25);

/** The player's bar heights (fractions of the full height) for a sent waveform. */
export function playerBars(text) {
  let bytes;
  try {
    bytes = typeof text === 'string' && text ? base64ToBytes(text) : null;
  } catch {
    bytes = null;
  }
  if (!bytes?.length) return FLAT;
  const values = [...bytes].map((b) => b / 255);
  const top = Math.max(0.05, ...values);
  return values.map((v) => Math.max(0.08, v / top));
}

export const nextRate = (rate) => RATES[(RATES.indexOf(rate) + 1) % RATES.length];
