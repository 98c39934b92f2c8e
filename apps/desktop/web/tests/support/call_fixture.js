// A call engine over the fake WebRTC objects and a recording back end; two
// of them can be joined so each one's signals reach the other as events.
import { vi } from 'vitest';
import { DEFAULT_SETTINGS } from '../../src/api/default_settings.js';
import { createCallEngine } from '../../src/calls/call_engine.js';
import { createCallStore } from '../../src/calls/call_store.js';
import * as clock from '../../src/store/clock.js';
import { FakeAudioContext, FakePeerConnection, FakeStream, fakeAudio, fakeMediaDevices } from './fake_rtc.js';

export const TURN = [{ urls: ['turn:127.0.0.1:3478'], username: 'u', credential: 'p' }];

/** A page's session storage of its own: kept across a fixture made again over it (a reload). */
export function memoryStorage() {
  const items = new Map();
  return { getItem: (key) => items.get(key) ?? null, setItem: (key, value) => items.set(key, String(value)) };
}

export function createCallFixture({ user = 'BBBB', device = 'dB', settings = {}, reached = 1, ice = TURN, fail = {}, confirm = true, groups = {}, session = memoryStorage() } = {}) {
  const fixture = {
    user,
    device,
    signals: [],
    logged: [],
    problems: [],
    tones: [],
    settings: { ...DEFAULT_SETTINGS, ...settings },
    media: fakeMediaDevices({ fail }),
    store: createCallStore(),
    deliver: null,
    /** Group id -> its members' user ids (the user among them). */
    groups,
    session,
  };
  const api = {
    callSignal: vi.fn(async (peer, to, callId, signal) => {
      fixture.signals.push({ peer, device: to, callId, signal });
      fixture.deliver?.({ from: user, device, callId, signal, fromMe: false }, peer, to);
      return typeof reached === 'function' ? reached(peer, signal) : reached;
    }),
    callSyncOwn: vi.fn(async () => null),
    iceServers: vi.fn(async () => ice),
    logCall: vi.fn(async (conv, body, fromMe, meta) => {
      fixture.logged.push({ conv, body, fromMe, meta });
      return {};
    }),
  };
  const tone = (name) => () => {
    fixture.tones.push(name);
    return () => fixture.tones.push('stop ' + name);
  };
  fixture.api = api;
  fixture.engine = createCallEngine({
    api,
    clock,
    store: fixture.store,
    platform: {
      RTCPeerConnectionImpl: FakePeerConnection,
      MediaStreamImpl: FakeStream,
      mediaDevices: fixture.media,
      AudioContextImpl: FakeAudioContext,
      createAudio: fakeAudio,
    },
    sounds: { dial: tone('dial'), ring: tone('ring'), end: () => fixture.tones.push('end') },
    me: () => ({ user, device }),
    settings: () => fixture.settings,
    nameOf: (id) => 'Ad ' + id,
    membersOf: (group) => fixture.groups[group] ?? null,
    knownStorage: session,
    confirmScreenShare: async () => confirm,
    log: (text, error) => fixture.problems.push(`${text}: ${error?.name}`),
  });
  fixture.call = () => fixture.store.get().call;
  /** The signals of kind `s` sent so far. */
  fixture.sent = (s) => fixture.signals.filter((x) => x.signal.s === s);
  /** An event as the back end hands it over. */
  fixture.receive = (signal, { from = 'AAAA', device: sender = 'dA', callId = 'k1', ...rest } = {}) =>
    fixture.engine.handleCallEvent({ from, device: sender, callId, signal, fromMe: false, ...rest });
  return fixture;
}

/** Each fixture's signals reach the other, a task later, as the back end's "call" events. */
export function join(a, b) {
  a.deliver = (event) => queueMicrotask(() => b.engine.handleCallEvent(event));
  b.deliver = (event) => queueMicrotask(() => a.engine.handleCallEvent(event));
}

/** Many engines that reach each other by user id (and device, when one is named), a task later. */
export function mesh(...fixtures) {
  const byUser = new Map(fixtures.map((f) => [f.user, f]));
  for (const f of fixtures) {
    f.deliver = (event, peer, to) => {
      const g = byUser.get(peer);
      if (g && (!to || to === g.device)) queueMicrotask(() => g.engine.handleCallEvent(event));
    };
  }
}

/** Connects every fake connection whose both descriptions are set, until none is left to connect. */
export async function connectAll() {
  for (let round = 0; round < 10; round++) {
    const ready = FakePeerConnection.made.filter((pc) => !pc.closed && pc.connectionState !== 'connected' && pc.localDescription && pc.remoteDescription);
    if (!ready.length) return;
    for (const pc of ready) pc.setState('connected');
    await vi.advanceTimersByTimeAsync(0);
  }
}

/** The peer connections made since the last `resetConnections`. */
export const connections = () => FakePeerConnection.made;
export const resetConnections = () => (FakePeerConnection.made = []);

/** Lets awaited steps and timers up to `ms` run. */
export const settle = (ms = 0) => vi.advanceTimersByTimeAsync(ms);
