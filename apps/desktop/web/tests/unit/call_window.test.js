// The call window's two sides over fakes: the main window's snapshot, slots
// and checks of the window's commands, its bridge to the window (opening,
// closing, the local link, what the user's close ends, the app lock), and
// the window page's rules and reactions.
import { describe, expect, it, vi } from 'vitest';
import { createStore } from '../../src/store/store.js';
import { createWindowBridge } from '../../src/calls/window_bridge.js';
import { OWN_BITRATE, OWN_FPS, openWindowLink } from '../../src/calls/window_link.js';
import { addable, createSlots, readWindowCommand, slotTracks, windowSnapshot, windowStatus } from '../../src/calls/window_snapshot.js';
import { commandOf, compactSize, compactVideo, isDrag, stageVideos, statusOf, uncompactRequest } from '../../src/camera/camera_rules.js';
import { createCameraPage } from '../../src/camera/camera_page.js';
import { createCameraStore } from '../../src/camera/camera_store.js';
import { createCallFixture } from '../support/call_fixture.js';

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const track = (readyState = 'live') => ({ kind: 'video', readyState });
const stream = (...tracks) => ({ getVideoTracks: () => tracks });

function callView(patch = {}) {
  return {
    id: 'c1',
    peer: 'u1',
    group: null,
    video: true,
    dir: 'out',
    phase: 'active',
    multi: false,
    startedAt: 1000,
    muted: false,
    deaf: false,
    camOff: false,
    hasCam: true,
    sharing: false,
    note: null,
    notice: null,
    rtt: 40,
    loss: 0,
    relayed: true,
    reconnecting: false,
    local: stream(track()),
    remoteMuted: false,
    remoteCamOff: false,
    peers: [{ user: 'u1', stream: stream(track()), video: true, state: 'connected', muted: false, camOff: false, screen: false }],
    pending: [],
    ...patch,
  };
}

const convs = new Map([
  ['u1', { userId: 'u1', name: 'Robin', avatarVer: 3, lastTs: 50 }],
  ['u2', { userId: 'u2', name: 'Eda', lastTs: 90 }],
  ['u3', { userId: 'u3', name: 'Blok', lastTs: 99, blocked: true }],
  ['u4', { userId: 'u4', name: 'Sessiz', lastTs: 0 }],
  ['g1', { userId: 'g1', name: 'Grup', lastTs: 98, group: { members: [] } }],
  ['me', { userId: 'me', name: 'Ben', lastTs: 97 }],
]);
const ctx = (patch = {}) => ({ convs, ownId: 'me', myName: 'Deniz', slotOf: createSlots().slotOf, canAdd: false, ...patch });

describe('the snapshot the call window draws', () => {
  it.each([
    [{ phase: 'ended', note: 'Arama sona erdi' }, 'Arama sona erdi'],
    [{ phase: 'active', reconnecting: true }, 'Yeniden bağlanıyor…'],
    [{ phase: 'outgoing' }, 'Aranıyor…'],
    [{ phase: 'ringing' }, 'Çalıyor…'],
    [{ phase: 'incoming', video: true }, 'Gelen görüntülü arama'],
    [{ phase: 'incoming', video: false, multi: true }, 'sesli görüşmeye çağırıyor'],
    [{ phase: 'connecting' }, 'Bağlanıyor…'],
    [{ phase: 'active' }, null],
  ])('status of %o', (patch, text) => {
    expect(windowStatus(callView(patch))).toBe(text);
  });

  it('names the call, its people and what shows video, without anything of the connection', () => {
    const snap = windowSnapshot(
      callView({
        peers: [
          { user: 'u1', stream: stream(track('ended')), video: true, state: 'connected', muted: true, screen: false },
          { user: 'u2', stream: stream(track()), video: true, state: 'reconnecting', muted: false, screen: true },
        ],
        multi: true,
      }),
      ctx({ canAdd: true }),
    );
    expect(snap).toMatchObject({ title: 'Görüşme · 3 kişi', main: { user: 'u1', ver: 3, group: false }, me: 'Deniz', myId: 'me', status: null, canAdd: true });
    expect(snap.peers).toEqual([
      { user: 'u1', name: 'Robin', ver: 3, slot: 0, video: false, muted: true, screen: false, state: 'connected' },
      { user: 'u2', name: 'Eda', ver: null, slot: 1, video: true, muted: false, screen: true, state: 'reconnecting' },
    ]);
    expect(JSON.stringify(snap)).not.toMatch(/stream|sdp|candidate/);
    expect(windowSnapshot(callView({ multi: true, phase: 'incoming' }), ctx()).title).toBe('Robin');
    expect(windowSnapshot(callView({ camOff: false, hasCam: false, local: null }), ctx({ myName: '' }))).toMatchObject({ camOff: true, selfVideo: false, me: 'Sen' });
  });

  it('names who rings with a group’s invite, as the main window does; nobody for an invite without a group', async () => {
    const ringing = async (group) => {
      const b = createCallFixture({ user: 'me', device: 'dm', groups: { g1: ['me', 'u1', 'u2'] } });
      const room = { participants: [{ user: 'u2', device: 'd2' }], video: false, ...(group ? { group } : {}) };
      await b.receive({ s: 'invite', video: false, room }, { from: 'u2', device: 'd2', callId: 'm1' });
      return windowSnapshot(b.call(), ctx());
    };
    expect(await ringing('g1')).toMatchObject({ title: 'Grup', inviter: 'Eda', status: 'sesli görüşmeye çağırıyor' });
    expect(await ringing(null)).toMatchObject({ title: 'Eda', inviter: null });
  });

  it('keeps each user in the slot first given, and the ninth one gets slot 0', () => {
    const slots = createSlots();
    const users = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'];
    expect(users.map(slots.slotOf)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 0]);
    expect(slots.slotOf('c')).toBe(2);
    const live = track();
    const tracks = slotTracks({ peers: [{ user: 'c', video: true, stream: stream(track('ended'), live) }, { user: 'd', video: false, stream: stream(track()) }] }, slots);
    expect(tracks).toEqual([null, null, live, null, null, null, null, null]);
  });

  it('offers one-to-one chats with activity that are not blocked, not the user and not in the call', () => {
    expect(addable(callView(), convs, 'me')).toEqual({ list: [{ user: 'u2', name: 'Eda', ver: null }], max: 6 });
    const full = callView({ peers: Array.from({ length: 5 }, (_, i) => ({ user: 'p' + i })), pending: ['x', 'y'] });
    expect(addable(full, convs, 'me').max).toBe(0);
  });

  it.each([
    ['a known plain command', { c: 'mute' }, null, { c: 'mute' }],
    ['accept with a video flag that is a bool only', { c: 'accept', video: 'yes' }, null, { c: 'accept', video: false }],
    ['an unknown command', { c: 'logout' }, null, null],
    ['no command at all', { t: 'cmd' }, null, null],
    ['adding before any list was offered', { c: 'add', users: ['u2'] }, null, null],
    ['adding from the offered list', { c: 'add', users: ['u2', 'u2'] }, { list: [{ user: 'u2' }], max: 1 }, { c: 'add', users: ['u2'] }],
    ['adding someone never offered', { c: 'add', users: ['u2', 'zz'] }, { list: [{ user: 'u2' }], max: 5 }, null],
    ['adding past max', { c: 'add', users: ['u2', 'u5'] }, { list: [{ user: 'u2' }, { user: 'u5' }], max: 1 }, null],
    ['adding nobody', { c: 'add', users: [] }, { list: [{ user: 'u2' }], max: 1 }, null],
  ])('the main window takes %s', (_, message, offered, taken) => {
    expect(readWindowCommand(message, offered)).toEqual(taken);
  });
});

// A peer connection that records what the link does with it.
class FakeConnection {
  static made = [];
  constructor(config) {
    this.config = config;
    this.transceivers = [];
    this.closed = false;
    FakeConnection.made.push(this);
  }
  addTransceiver(kind, init) {
    let params = { encodings: init.sendEncodings ?? [{}] };
    const sender = {
      track: null,
      replaceTrack: vi.fn(async (t) => (sender.track = t)),
      getParameters: () => structuredClone(params),
      setParameters: vi.fn(async (p) => (params = p)),
    };
    const t = { kind, direction: init.direction, sender };
    this.transceivers.push(t);
    return t;
  }
  async createOffer() {
    return { type: 'offer', sdp: 'o' };
  }
  async setLocalDescription() {}
  async setRemoteDescription(d) {
    this.remote = d;
  }
  async addIceCandidate(c) {
    this.ice = c;
  }
  close() {
    this.closed = true;
  }
}

function bridgeRig({ openFails = false, lock: lockState = {} } = {}) {
  const store = createStore({ call: null });
  const windowStore = createStore({ open: false, failedId: null });
  const lock = createStore({ locked: false, decided: true, ...lockState });
  const sent = [];
  const api = {
    callWindowOpen: vi.fn(() => (openFails ? Promise.reject('pencere açılamadı') : Promise.resolve(null))),
    callWindowTop: vi.fn(async () => null),
    cameraWindowClose: vi.fn(async () => null),
    mainWindowFocus: vi.fn(async () => null),
  };
  const engine = { acceptCall: vi.fn(), declineCall: vi.fn(), hangUpCall: vi.fn(), toggleMute: vi.fn(), toggleCamera: vi.fn(), toggleDeafen: vi.fn(), toggleScreenShare: vi.fn() };
  const bridge = createWindowBridge({
    api,
    store,
    windowStore,
    lock,
    engine,
    emit: async (message) => sent.push(message),
    RTCPeerConnectionImpl: FakeConnection,
    context: () => ({ convs, ownId: 'me', myName: 'Deniz' }),
    openChat: vi.fn(),
    log: vi.fn(),
  });
  const stop = bridge.start();
  const durum = () => sent.filter((m) => m.t === 'durum');
  return { store, windowStore, lock, api, engine, bridge, sent, durum, stop };
}

describe('the main window bridge to the call window', () => {
  it('opens the window once per call, ringing on top, and sends each snapshot change once', async () => {
    const rig = bridgeRig();
    expect(rig.api.cameraWindowClose).toHaveBeenCalledTimes(1); // a window left from before goes
    rig.store.set({ call: callView({ phase: 'incoming', dir: 'in' }) });
    expect(rig.api.callWindowOpen).toHaveBeenCalledWith(true, true);
    expect(rig.windowStore.get().open).toBe(true);
    rig.store.set({ call: callView({ phase: 'incoming', dir: 'in' }) });
    expect(rig.durum()).toHaveLength(1);
    rig.store.set({ call: callView({ phase: 'connecting', dir: 'in' }) });
    expect(rig.api.callWindowTop).toHaveBeenCalledWith(false);
    expect(rig.api.callWindowOpen).toHaveBeenCalledTimes(1);
    expect(rig.durum().map((m) => m.phase)).toEqual(['incoming', 'connecting']);
  });

  it('keeps a call whose window failed in the main window for its whole life', async () => {
    const rig = bridgeRig({ openFails: true });
    rig.store.set({ call: callView() });
    await flush();
    expect(rig.windowStore.get()).toEqual({ open: false, failedId: 'c1' });
    const before = rig.durum().length; // sent while it was believed open
    rig.store.set({ call: callView({ muted: true }) });
    expect(rig.api.callWindowOpen).toHaveBeenCalledTimes(1);
    expect(rig.durum()).toHaveLength(before);
  });

  it('builds the local link when the page is ready: one own and eight remote send-only slots', async () => {
    const rig = bridgeRig();
    FakeConnection.made = [];
    rig.store.set({ call: callView() });
    rig.bridge.onWindowMessage({ t: 'hazir' });
    await flush();
    const [pc] = FakeConnection.made;
    expect(pc.config).toEqual({ iceServers: [] });
    expect(pc.transceivers.map((t) => t.direction)).toEqual(Array(9).fill('sendonly'));
    expect(rig.sent.map((m) => m.t)).toEqual(['durum', 'offer', 'durum']); // the page may have missed the first
    const call = rig.store.get().call;
    expect(pc.transceivers[0].sender.track).toBe(call.local.getVideoTracks()[0]);
    expect(pc.transceivers[1].sender.track).toBe(call.peers[0].stream.getVideoTracks()[0]);
    rig.bridge.onWindowMessage({ t: 'answer', sdp: 'a' });
    rig.bridge.onWindowMessage({ t: 'ice', c: { candidate: 'x' } });
    expect(pc.remote).toEqual({ type: 'answer', sdp: 'a' });
    rig.bridge.onWindowMessage({ t: 'hazir' }); // a reload of the page: a new link
    await flush();
    expect(pc.closed).toBe(true);
    expect(FakeConnection.made).toHaveLength(2);
  });

  it.each([
    ['a camera twice as wide as the tile needs goes at half size', { width: 1280, height: 720 }, 2],
    ['a portrait camera is judged by its height', { width: 720, height: 1280 }, 2],
    ['a picture no larger than needed goes as it is', { width: 640, height: 360 }, 1],
    ['a track without a known size goes as it is', {}, 1],
  ])('sends the own picture over the local link scaled: %s', async (_, size, scale) => {
    FakeConnection.made = [];
    const link = await openWindowLink({ RTCPeerConnectionImpl: FakeConnection, send: () => {} });
    const [pc] = FakeConnection.made;
    const own = { kind: 'video', getSettings: () => size };
    const peer = { kind: 'video', getSettings: () => ({ width: 1280 }) };
    link.setTracks(own, [peer]);
    await flush();
    const [ownSlot, firstRemote] = pc.transceivers;
    expect(ownSlot.sender.track).toBe(own);
    expect(ownSlot.sender.getParameters().encodings).toEqual([{ scaleResolutionDownBy: scale, maxFramerate: OWN_FPS, maxBitrate: OWN_BITRATE }]);
    // The people's pictures are what the window shows big: untouched.
    expect(firstRemote.sender.track).toBe(peer);
    expect(firstRemote.sender.setParameters).not.toHaveBeenCalled();
  });

  it('still swaps the own picture where the engine refuses its parameters', async () => {
    FakeConnection.made = [];
    const link = await openWindowLink({ RTCPeerConnectionImpl: FakeConnection, send: () => {} });
    const [{ sender }] = FakeConnection.made[0].transceivers;
    sender.setParameters.mockRejectedValue(new DOMException('no', 'InvalidStateError'));
    const own = { kind: 'video', getSettings: () => ({ width: 1920 }) };
    link.setTracks(own, []);
    await flush();
    expect(sender.track).toBe(own);
    link.setTracks(null, []);
    await flush();
    expect(sender.track).toBe(null);
  });

  it('takes only checked commands from the window', () => {
    const rig = bridgeRig();
    rig.store.set({ call: callView() });
    rig.bridge.onWindowMessage({ t: 'cmd', c: 'mute' });
    rig.bridge.onWindowMessage({ t: 'cmd', c: 'add', users: ['u2'] }); // nothing offered yet
    rig.bridge.onWindowMessage({ t: 'cmd', c: 'set_settings' });
    rig.bridge.onWindowMessage('mute');
    expect(rig.engine.toggleMute).toHaveBeenCalledTimes(1);
    rig.bridge.onWindowMessage({ t: 'kisiler' });
    expect(rig.sent.at(-1)).toEqual({ t: 'kisiler', list: [{ user: 'u2', name: 'Eda', ver: null }], max: 6 });
  });

  it.each([
    ['a ringing call is declined', { phase: 'incoming', dir: 'in' }, 'declineCall'],
    ['an active call is hung up', {}, 'hangUpCall'],
  ])('when the user closes the window, %s', (_, patch, operation) => {
    const rig = bridgeRig();
    rig.store.set({ call: callView(patch) });
    rig.bridge.onWindowClosed();
    expect(rig.engine[operation]).toHaveBeenCalledTimes(1);
    expect(rig.windowStore.get().open).toBe(false);
  });

  it('closes the window when the call leaves the store, and its close then ends nothing', () => {
    const rig = bridgeRig();
    rig.store.set({ call: callView() });
    rig.store.set({ call: callView({ phase: 'ended', note: 'Arama sona erdi' }) });
    rig.store.set({ call: null });
    expect(rig.api.cameraWindowClose).toHaveBeenCalledTimes(2);
    rig.bridge.onWindowClosed();
    expect(rig.engine.hangUpCall).not.toHaveBeenCalled();
    expect(rig.engine.declineCall).not.toHaveBeenCalled();
  });
});

describe('the call window behind the app lock', () => {
  const ringing = { phase: 'incoming', dir: 'in' };

  it.each([
    ['a call that rings while locked is shown only after the unlock', { locked: true }, ringing, false, [true, true]],
    ['a call that rings before the settings tell whether a lock holds', { decided: false }, ringing, false, [true, true]],
    ['locking while it rings closes the window and declines nothing', {}, ringing, true, [true, true]],
    ['locking during the call closes the window and hangs nothing up', {}, {}, true, [true, false]],
  ])('%s', (_, lockState, patch, shownBefore, reopened) => {
    const rig = bridgeRig({ lock: lockState });
    rig.store.set({ call: callView(patch) });
    expect(rig.api.callWindowOpen).toHaveBeenCalledTimes(shownBefore ? 1 : 0);
    const closes = rig.api.cameraWindowClose.mock.calls.length;
    rig.lock.set({ locked: true, decided: true });
    expect(rig.api.cameraWindowClose).toHaveBeenCalledTimes(closes + (shownBefore ? 1 : 0));
    expect(rig.windowStore.get().open).toBe(false);
    rig.bridge.onWindowClosed(); // the close just asked for, or a stale window's
    // Nothing from the window counts while locked, and nothing goes to it.
    const sentBefore = rig.sent.length;
    rig.bridge.onWindowMessage({ t: 'cmd', c: 'accept', video: true });
    rig.bridge.onWindowMessage({ t: 'kisiler' });
    rig.store.set({ call: callView({ ...patch, muted: true }) });
    expect(rig.sent).toHaveLength(sentBefore);
    expect(rig.engine.acceptCall).not.toHaveBeenCalled();
    expect(rig.engine.declineCall).not.toHaveBeenCalled();
    expect(rig.engine.hangUpCall).not.toHaveBeenCalled();

    rig.lock.set({ locked: false });
    expect(rig.api.callWindowOpen).toHaveBeenLastCalledWith(...reopened);
    expect(rig.api.callWindowOpen).toHaveBeenCalledTimes(shownBefore ? 2 : 1);
    expect(rig.windowStore.get().open).toBe(true);
    expect(rig.durum().at(-1)).toMatchObject({ muted: true });
  });

  it('opens nothing on unlock for a call that ended meanwhile, and keeps a window reopened before the old one reported its close', () => {
    const rig = bridgeRig();
    rig.store.set({ call: callView() });
    rig.lock.set({ locked: true });
    rig.store.set({ call: null });
    rig.lock.set({ locked: false });
    expect(rig.api.callWindowOpen).toHaveBeenCalledTimes(1);

    rig.store.set({ call: callView({ id: 'c2' }) });
    rig.lock.set({ locked: true });
    rig.lock.set({ locked: false });
    rig.bridge.onWindowClosed(); // late, for the window the lock closed
    expect(rig.windowStore.get().open).toBe(true);
    expect(rig.engine.hangUpCall).not.toHaveBeenCalled();
    rig.bridge.onWindowClosed(); // the user closes the new one
    expect(rig.engine.hangUpCall).toHaveBeenCalledTimes(1);
  });
});

describe('the call window page', () => {
  const snap = (patch = {}) => ({ t: 'durum', ...windowSnapshot(callView(), ctx()), ...patch });

  it('counts the time while active, picks the videos and sizes the compact box by them', () => {
    const s = snap();
    const self = track();
    const remote = [track()];
    expect(statusOf(s, 1000 + 65_000)).toBe('1:05');
    expect(statusOf({ ...s, phase: 'ringing', status: 'Çalıyor…' }, 0)).toBe('Çalıyor…');
    expect(stageVideos(s, { self, remote }, false)).toMatchObject({ big: remote[0], small: self });
    expect(stageVideos(s, { self, remote }, true)).toMatchObject({ big: self, bigIsOwn: true, small: remote[0] });
    expect(stageVideos(s, { self, remote: [] }, true)).toMatchObject({ big: null, small: self });
    expect(compactVideo(s, { self, remote: [] })).toMatchObject({ track: self, own: true });
    expect(compactSize(s, { self, remote })).toEqual({ w: 360, h: 225 });
    expect(compactSize({ ...s, selfVideo: false, peers: [] }, { self, remote })).toEqual({ w: 340, h: 84 });
    expect(uncompactRequest({ ...s, video: false, phase: 'incoming' }, false)).toEqual({ on: false, w: 420, h: 620, top: true });
    expect(uncompactRequest(s, false)).toEqual({ on: false, w: 900, h: 620, top: false });
    expect(isDrag({ x: 0, y: 0 }, 3, 2)).toBe(false); // 5 px is still a click
    expect(isDrag({ x: 0, y: 0 }, 3, 3)).toBe(true);
    expect(commandOf('accept', { video: false })).toEqual({ c: 'accept', video: false });
  });

  function pageRig() {
    const store = createCameraStore();
    const api = { callWindowCompact: vi.fn(async () => null), callWindowTop: vi.fn(async () => null), cameraWindowDrag: vi.fn(async () => null) };
    const sent = [];
    const setTitle = vi.fn();
    const page = createCameraPage({ store, api, send: async (m) => sent.push(m), RTCPeerConnectionImpl: FakeConnection, setTitle });
    return { store, api, sent, setTitle, page };
  }

  it('draws each snapshot, titles the window and shrinks to the size its videos need', () => {
    const rig = pageRig();
    rig.page.ready();
    expect(rig.sent).toEqual([{ t: 'hazir' }]);
    rig.page.onMessage(snap({ selfVideo: false, peers: [] }));
    expect(rig.setTitle).toHaveBeenCalledWith('Robin · Lumbrio');
    rig.page.onMessage({ t: 'durum', peers: 'no' }); // not a snapshot: kept the last
    expect(rig.store.get().snap.title).toBe('Robin');
    rig.page.onShrink();
    expect(rig.api.callWindowCompact).toHaveBeenLastCalledWith(true, 340, 84, true);
    rig.page.actions.pin();
    rig.page.actions.grow();
    expect(rig.api.callWindowTop).toHaveBeenCalledWith(true);
    expect(rig.api.callWindowCompact).toHaveBeenLastCalledWith(false, 900, 620, true);
  });

  it('accepts with the call own video flag and adds at most max ticked people', () => {
    const rig = pageRig();
    rig.page.onMessage(snap({ phase: 'incoming', video: false }));
    rig.page.actions.command('accept');
    expect(rig.sent.at(-1)).toEqual({ t: 'cmd', c: 'accept', video: false });
    rig.page.onMessage({ t: 'kisiler', list: [{ user: 'a' }, { user: 'b' }], max: 1 });
    rig.page.actions.tick('a');
    rig.page.actions.tick('b');
    rig.page.actions.add();
    expect(rig.sent.at(-1)).toEqual({ t: 'cmd', c: 'add', users: ['a'] });
    expect(rig.store.get().panel).toBeNull();
  });
});
