import { h, render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SETTINGS } from '../../src/api/default_settings.js';
import { useTransport } from '../../src/api/transport.js';
import { base64ToBytes } from '../../src/bridge/bytes.js';
import { Composer } from '../../src/composer/Composer.jsx';
import { lockStore } from '../../src/lock/lock_store.js';
import { initialMainState, mainStore } from '../../src/store/main_store.js';
import { settingsStore } from '../../src/store/settings_store.js';
import '../../src/voice/index.jsx';
import { startRecording } from '../../src/voice/recording.js';
import { playerBars, waveform, waveformText, clockText, levelOf, VOICE_MAX_MS } from '../../src/voice/voice_rules.js';
import { createFakeTransport } from '../support/fake_transport.js';
import { contact } from '../support/views.js';

describe('waveform', () => {
  const ramp = (n) => Array.from({ length: n }, (_, i) => (i + 1) / n);
  it.each([
    ['no samples give 64 zero bytes', 0, () => new Array(64).fill(0)],
    // Buckets 0..21 take sample 0, 22..42 sample 1, 43..63 sample 2.
    ['3 samples repeat across the buckets', 3, () => [...Array(22).fill(85), ...Array(21).fill(170), ...Array(21).fill(255)]],
    ['64 samples give one bucket each', 64, () => ramp(64).map((v) => Math.round(v * 255))],
    // 1000 samples: bucket i covers [⌊i·1000/64⌋, ⌊(i+1)·1000/64⌋), its peak the last one.
    ['1000 samples keep each bucket\'s peak', 1000, () => Array.from({ length: 64 }, (_, i) => Math.round((Math.floor(((i + 1) * 1000) / 64) / 1000) * 255))],
  ])('%s', (_, n, expected) => {
    const bytes = waveform(ramp(n));
    expect(bytes).toHaveLength(64);
    expect([...bytes]).toEqual(expected());
  });

  it('is sent as standard base64 of exactly 64 bytes, louder than 1 capped at 255', () => {
    const text = waveformText([2, 0.5]);
    expect([...base64ToBytes(text)]).toEqual([...Array(32).fill(255), ...Array(32).fill(128)]);
  });

  it('reads the level as the peak distance from the middle', () => {
    expect(levelOf(new Uint8Array([128, 128, 64, 130]))).toBe(0.5);
    expect(levelOf(new Uint8Array([0, 255]))).toBe(1);
  });

  it.each([
    ['all zeros show every bar at its least', 'A'.repeat(86) + '==', Array(64).fill(0.08)],
    ['a missing waveform shows flat bars', null, Array(64).fill(0.25)],
    ['an undecodable one too', '%%%', Array(64).fill(0.25)],
    ['the loudest bar is full height', btoa(String.fromCharCode(51, 102, 0)), [0.5, 1, 0.08]],
  ])('player: %s', (_, text, expected) => {
    const bars = playerBars(text);
    expect(bars.map((b) => Math.round(b * 1000) / 1000)).toEqual(expected);
  });

  it('shows minutes and two-digit seconds', () => {
    expect([0, 59_999, 61_000, 900_000].map(clockText)).toEqual(['0:00', '0:59', '1:01', '15:00']);
  });
});

/** A clock moved by hand and a microphone, analyser and recorder that record what happens. */
function rig() {
  let now = 1_000;
  const timers = new Set();
  const clock = {
    now: () => now,
    every: (ms, fn) => {
      const t = { ms, fn, next: now + ms };
      timers.add(t);
      return t;
    },
    stopEvery: (t) => timers.delete(t),
  };
  const advance = (ms) => {
    const end = now + ms;
    for (;;) {
      const due = [...timers].filter((t) => t.next <= end).sort((a, b) => a.next - b.next)[0];
      if (!due) break;
      now = due.next;
      due.next += due.ms;
      due.fn();
    }
    now = end;
  };
  const track = { stop: vi.fn() };
  const log = [];
  class Recorder extends EventTarget {
    constructor(stream, options) {
      super();
      log.push(['recorder', options]);
      this.state = 'inactive';
    }
    start(ms) {
      log.push(['start', ms]);
      this.state = 'recording';
    }
    stop() {
      log.push(['stop']);
      this.state = 'inactive';
      const data = new Event('dataavailable');
      data.data = new Blob([new Uint8Array([0x1a, 0x45, 0xdf, 0xa3])]);
      this.dispatchEvent(data);
      queueMicrotask(() => this.dispatchEvent(new Event('stop')));
    }
  }
  class Context {
    createAnalyser = () => ({ fftSize: 0, getByteTimeDomainData: (b) => b.fill(192) });
    createMediaStreamSource = () => ({ connect() {} });
    close = vi.fn(async () => {});
  }
  const deps = {
    clock,
    getUserMedia: vi.fn(async () => ({ getTracks: () => [track] })),
    AudioContextImpl: Context,
    MediaRecorderImpl: Recorder,
  };
  const on = { tick: vi.fn(), failed: vi.fn(), short: vi.fn(), sent: vi.fn(), done: vi.fn() };
  return { deps, on, advance, track, log };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('a recording', () => {
  it('opens the chosen microphone exactly, at 32 kbps Opus in WebM, in 250 ms pieces', async () => {
    const r = rig();
    startRecording(r.deps, 'mic-2', r.on);
    await settle();
    expect(r.deps.getUserMedia).toHaveBeenCalledWith({
      audio: { echoCancellation: true, noiseSuppression: true, deviceId: { exact: 'mic-2' } },
      video: false,
    });
    expect(r.log).toEqual([['recorder', { mimeType: 'audio/webm;codecs=opus', audioBitsPerSecond: 32000 }], ['start', 250]]);
  });

  it.each([
    ['699 ms is too short: nothing is sent, the user is told', 699, true, { short: 1, sent: 0 }],
    ['700 ms is sent', 700, true, { short: 0, sent: 1 }],
    ['a cancel at any length sends and says nothing', 5_000, false, { short: 0, sent: 0 }],
  ])('%s', async (_, ms, send, counts) => {
    const r = rig();
    const rec = startRecording(r.deps, null, r.on);
    await settle();
    r.advance(ms);
    if (send) rec.send();
    else rec.cancel();
    rec.send(); // finishing happens once
    await settle();
    expect(r.on.short).toHaveBeenCalledTimes(counts.short);
    expect(r.on.sent).toHaveBeenCalledTimes(counts.sent);
    expect(r.on.done).toHaveBeenCalledTimes(1);
    expect(r.track.stop).toHaveBeenCalled();
    if (counts.sent) expect(r.on.sent.mock.calls[0][0]).toMatchObject({ durationMs: ms, wave: expect.stringMatching(/^[A-Za-z0-9+/]{86}==$/) });
  });

  it('sends itself on reaching 15 minutes, with its duration and a 64-byte waveform', async () => {
    const r = rig();
    startRecording(r.deps, null, r.on);
    await settle();
    r.advance(VOICE_MAX_MS + 5_000);
    await settle();
    expect(r.on.sent).toHaveBeenCalledTimes(1);
    const voice = r.on.sent.mock.calls[0][0];
    expect(voice.durationMs).toBe(VOICE_MAX_MS);
    expect(voice.body.type).toBe('audio/webm');
    expect([...base64ToBytes(voice.wave)]).toEqual(Array(64).fill(128));
    expect(r.on.tick.mock.calls.at(-1)[0].bars).toHaveLength(40);
  });

  it('closed before the microphone opened, stops it at once and sends nothing', async () => {
    const r = rig();
    const rec = startRecording(r.deps, null, r.on);
    rec.close();
    await settle();
    expect(r.track.stop).toHaveBeenCalled();
    expect(r.on.sent).not.toHaveBeenCalled();
    expect(r.on.short).not.toHaveBeenCalled();
  });

  it('a microphone that does not open is reported and closes the recorder', async () => {
    const r = rig();
    r.deps.getUserMedia.mockRejectedValueOnce(new Error('busy'));
    startRecording(r.deps, null, r.on);
    await settle();
    expect(r.on.failed).toHaveBeenCalledWith(new Error('busy'));
    expect(r.on.done).toHaveBeenCalledTimes(1);
  });
});

describe('the recorder in the composer', () => {
  const chats = [contact('c1', { name: 'Ayşe' }), contact('c2', { name: 'Can' })];
  let root;
  let fake;
  let r;
  const settleUi = () => act(() => vi.advanceTimersByTimeAsync(0));
  // The chat pane keys the composer by conversation, as here.
  const show = (conv) => act(() => render(h(Composer, { key: conv.userId, conv }), root));

  beforeEach(async () => {
    vi.useFakeTimers();
    r = rig();
    vi.stubGlobal('navigator', { ...navigator, mediaDevices: { getUserMedia: r.deps.getUserMedia } });
    vi.stubGlobal('AudioContext', r.deps.AudioContextImpl);
    vi.stubGlobal('MediaRecorder', r.deps.MediaRecorderImpl);
    root = document.createElement('div');
    document.body.append(root);
    fake = createFakeTransport({ app_state: { userId: 'ME' }, send_typing: null, link_preview: null, send_file_bytes: null });
    useTransport(fake);
    mainStore.set({ ...initialMainState(), convs: new Map(chats.map((c) => [c.userId, c])), active: 'c1' });
    await mainStore.refreshApp();
    settingsStore.set({ s: DEFAULT_SETTINGS });
  });
  afterEach(() => {
    act(() => render(null, root));
    root.remove();
    lockStore.set({ locked: false });
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it.each([
    ['the window locks', () => lockStore.set({ locked: true })],
    ['the chat changes', () => show(chats[1])],
  ])('drops a recording long enough to send when %s', async (_, leave) => {
    show(chats[0]);
    await settleUi();
    expect(r.deps.getUserMedia).not.toHaveBeenCalled();
    act(() => root.querySelector('.voice-button').click());
    await settleUi();
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(r.log.at(-1)).toEqual(['start', 250]);

    leave();
    await settleUi();
    // Long past the 15-minute limit: no timer is left to send it after all.
    await act(() => vi.advanceTimersByTimeAsync(VOICE_MAX_MS));
    expect(r.log.at(-1)).toEqual(['stop']);
    expect(r.track.stop).toHaveBeenCalled();
    expect(fake.callsOf('send_file_bytes')).toEqual([]);
    expect(mainStore.get().toast).toBeNull();
    // The composer is back, and no new recording opened the microphone.
    expect(root.querySelector('.voice-recorder')).toBeNull();
    expect(root.querySelector('textarea')).not.toBeNull();
    expect(r.deps.getUserMedia).toHaveBeenCalledTimes(1);
  });
});
