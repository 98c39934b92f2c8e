import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { vi } from 'vitest';
import { connections, createCallFixture, join, resetConnections, settle } from '../support/call_fixture.js';

beforeEach(() => {
  vi.useFakeTimers();
  resetConnections();
  localStorage.clear();
});
afterEach(() => vi.useRealTimers());

const offer = (extra = {}) => ({ s: 'offer', sdp: 'v=0 remote-offer', video: false, ...extra });

/** B rings with A's offer and answers it; resolves with B's connection. */
async function answered(b, { video = false } = {}) {
  await b.receive(offer({ video }));
  b.engine.acceptCall(video);
  await settle();
  return connections().at(-1);
}

/** A calls B and B's answer arrives; resolves with A's connection. */
async function calling(a, { video = false } = {}) {
  a.engine.startCall('BBBB', video);
  await settle();
  const pc = connections().at(-1);
  await a.receive({ s: 'answer', sdp: 'v=0 remote-answer' }, { from: 'BBBB', device: 'dB', callId: a.call().id });
  return pc;
}

describe('an outgoing one-to-one call', () => {
  it('offers to every device of the peer over a relay-only connection, rings, and is active once connected', async () => {
    const a = createCallFixture({ user: 'AAAA', device: 'dA' });
    a.engine.startCall('BBBB', true);
    expect(a.call().phase).toBe('outgoing');
    await settle();
    const [sent] = a.sent('offer');
    expect(sent).toMatchObject({ peer: 'BBBB', device: null, signal: { video: true, room: { participants: [{ user: 'AAAA', device: 'dA' }], video: true } } });
    const pc = connections()[0];
    expect(pc.config).toMatchObject({ iceTransportPolicy: 'relay', bundlePolicy: 'max-bundle', rtcpMuxPolicy: 'require' });
    expect(pc.transceivers.map((t) => t.kind)).toEqual(['audio', 'video']);
    expect(a.call().phase).toBe('ringing');
    expect(a.tones).toEqual(['dial']);

    await a.receive({ s: 'answer', sdp: 'v=0 remote-answer' }, { from: 'BBBB', device: 'dB2', callId: a.call().id });
    expect(a.call().phase).toBe('connecting');
    expect(a.tones).toEqual(['dial', 'stop dial']);
    pc.setState('connected');
    await settle();
    expect(a.call()).toMatchObject({ phase: 'active', startedAt: expect.any(Number) });
    // The answering device is bound: everything else goes to it alone.
    expect(a.sent('state')).toMatchObject([{ device: 'dB2', signal: { muted: false, video: true, screen: false } }]);
  });

  it('sends its first candidates once the answer is in, batches the later ones, and takes remote ones only from the bound device', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    a.engine.startCall('BBBB', false);
    await settle();
    const pc = connections()[0];
    const batches = () => a.sent('ice').map((x) => x.signal.candidates.map((c) => JSON.parse(c).candidate));
    pc.candidate('c1');
    await settle(100);
    expect(a.sent('ice')).toEqual([]);
    const id = a.call().id;
    await a.receive({ s: 'answer', sdp: 'x' }, { from: 'BBBB', device: 'dB', callId: id });
    expect(batches()).toEqual([['c1']]);
    pc.candidate('c2');
    await settle(20);
    pc.candidate('c3');
    await settle(39);
    expect(batches()).toEqual([['c1']]);
    await settle(1);
    expect(batches()).toEqual([['c1'], ['c2', 'c3']]);

    await a.receive({ s: 'ice', candidates: ['{"candidate":"r1"}'] }, { from: 'BBBB', device: 'other', callId: id });
    await a.receive({ s: 'ice', candidates: ['{"candidate":"r2"}', 'not json'] }, { from: 'BBBB', device: 'dB', callId: id });
    await settle();
    expect(pc.added.map((c) => c.candidate)).toEqual(['r2']);
  });

  it('sends a complete batch of candidates at once, without the batching wait', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    a.engine.startCall('BBBB', false);
    await settle();
    const pc = connections()[0];
    const batches = () => a.sent('ice').map((x) => x.signal.candidates.map((c) => JSON.parse(c).candidate));
    // Gathered in full before the answer: the batch goes as soon as the answer is applied.
    pc.candidate('c1');
    pc.gathered();
    await settle(100);
    expect(batches()).toEqual([]);
    await a.receive({ s: 'answer', sdp: 'x' }, { from: 'BBBB', device: 'dB', callId: a.call().id });
    await settle(0);
    expect(batches()).toEqual([['c1']]);
  });

  it('tells a second device of the peer that answered too late that the call went elsewhere', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    a.engine.startCall('BBBB', false);
    await settle();
    const id = a.call().id;
    await a.receive({ s: 'answer', sdp: 'x' }, { from: 'BBBB', device: 'dB1', callId: id });
    await a.receive({ s: 'answer', sdp: 'y' }, { from: 'BBBB', device: 'dB2', callId: id });
    await settle();
    expect(a.sent('hangup').map((x) => [x.device, x.signal.reason])).toEqual([['dB2', 'answered_elsewhere']]);
    expect(connections()[0].remoteDescription.sdp).toBe('x');
  });

  it('keeps at most 64 remote candidates, queued and applied together', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    a.engine.startCall('BBBB', false);
    await settle();
    const id = a.call().id;
    const texts = (from, n) => Array.from({ length: n }, (_, i) => JSON.stringify({ candidate: `c${from + i}` }));
    // Before the answer they wait in the queue; after it they are applied at once.
    await a.receive({ s: 'ice', candidates: texts(0, 40) }, { from: 'BBBB', device: 'dB', callId: id });
    await a.receive({ s: 'answer', sdp: 'x' }, { from: 'BBBB', device: 'dB', callId: id });
    await a.receive({ s: 'ice', candidates: texts(40, 100) }, { from: 'BBBB', device: 'dB', callId: id });
    await settle();
    expect(connections()[0].added).toHaveLength(64);
  });

  it.each([
    ['no answer within 45 s', () => settle(45000), 'Yanıt yok', 'no_answer', 'Yanıtlanmayan sesli arama', 'unanswered'],
    [
      'a decline',
      (a) => a.receive({ s: 'hangup', reason: 'rejected' }, { from: 'BBBB', device: 'dB', callId: a.call().id }),
      'Arama reddedildi',
      null,
      'Reddedilen sesli arama',
      'rejected',
    ],
    [
      "the callee's privacy rule",
      (a) => a.receive({ s: 'hangup', reason: 'privacy' }, { from: 'BBBB', device: 'dB', callId: a.call().id }),
      'Bu kişinin gizlilik ayarı aramana izin vermiyor',
      null,
      'Gizlilik nedeniyle ulaşmayan sesli arama',
      'unanswered',
    ],
    [
      'busy',
      (a) => a.receive({ s: 'hangup', reason: 'busy' }, { from: 'BBBB', device: 'dB', callId: a.call().id }),
      'Meşgul',
      null,
      'Yanıtlanmayan sesli arama',
      'unanswered',
    ],
  ])('ends on %s', async (_, cause, note, wire, body, outcome) => {
    const a = createCallFixture({ user: 'AAAA' });
    a.engine.startCall('BBBB', false);
    await settle();
    await cause(a);
    expect(a.call()).toMatchObject({ phase: 'ended', note });
    expect(a.sent('hangup').map((x) => x.signal.reason)).toEqual(wire ? [wire] : []);
    expect(a.logged).toEqual([{ conv: 'BBBB', body, fromMe: true, meta: { video: false, outcome, durationMs: null } }]);
    expect(connections()[0].closed).toBe(true);
    await settle(1799);
    expect(a.call()).not.toBeNull();
    await settle(1);
    expect(a.call()).toBeNull();
  });

  it('ends at once as unreachable when the offer reached no device', async () => {
    const a = createCallFixture({ user: 'AAAA', reached: 0 });
    a.engine.startCall('BBBB', false);
    await settle();
    expect(a.call()).toMatchObject({ phase: 'ended', note: 'Ulaşılamıyor — kişi çevrimdışı' });
    expect(a.sent('hangup')).toEqual([]);
  });

  it.each([
    ['no server', []],
    ['only a STUN server', [{ urls: 'stun:127.0.0.1:3478' }]],
  ])('attempts no connection with the IP hidden and %s', async (_, ice) => {
    const a = createCallFixture({ user: 'AAAA', ice });
    a.engine.startCall('BBBB', false);
    await settle();
    expect(connections()).toEqual([]);
    expect(a.signals).toEqual([]);
    expect(a.call()).toMatchObject({ phase: 'ended', note: 'IP gizleme açık ama sunucuda aktarıcı yok' });
  });

  it('connects directly when the IP is not hidden, with no server at all', async () => {
    const a = createCallFixture({ user: 'AAAA', ice: [], settings: { hideIp: false } });
    a.engine.startCall('BBBB', false);
    await settle();
    expect(connections()[0].config).toMatchObject({ iceServers: [], iceTransportPolicy: 'all' });
  });

  it('ends with "media" and tells nobody when the microphone cannot be opened', async () => {
    const a = createCallFixture({ user: 'AAAA', fail: { audio: 'NotAllowedError' } });
    a.engine.startCall('BBBB', false);
    await settle();
    expect(a.call()).toMatchObject({ phase: 'ended', note: 'Mikrofona erişilemedi' });
    expect(a.signals).toEqual([]);
  });

  it('closes the devices again when the call ended while they opened', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    a.engine.startCall('BBBB', true);
    a.engine.hangUpCall();
    await settle();
    expect(a.media.opened.map((o) => o.kinds[0]).sort()).toEqual(['audio', 'video']);
    for (const { stream } of a.media.opened) expect(stream.getTracks().map((t) => t.readyState)).toEqual(['ended']);
    expect(a.call().phase).toBe('ended');
    expect(a.engine.inCall()).toBe(false);
    expect(connections()).toEqual([]);
  });

  it('goes on without the camera, with the notice, when it cannot be opened', async () => {
    const a = createCallFixture({ user: 'AAAA', fail: { video: 'NotReadableError' } });
    a.engine.startCall('BBBB', true);
    await settle();
    expect(a.call()).toMatchObject({ phase: 'ringing', hasCam: false, notice: expect.stringMatching(/^Kamera bulunamadı veya/) });
    await settle(9000);
    expect(a.call().notice).toBeNull();
  });
});

describe('an incoming one-to-one call', () => {
  it('rings without opening a device, and opens them only when accepted', async () => {
    const b = createCallFixture();
    await b.receive(offer({ video: true }));
    expect(b.call()).toMatchObject({ phase: 'incoming', dir: 'in', video: true, peer: 'AAAA' });
    expect(b.tones).toEqual(['ring']);
    expect(b.media.opened).toEqual([]);
    expect(connections()).toEqual([]);

    b.engine.acceptCall(true);
    await settle();
    expect(b.media.opened.map((o) => o.kinds[0]).sort()).toEqual(['audio', 'video']);
    const pc = connections()[0];
    expect(pc.remoteDescription).toEqual({ type: 'offer', sdp: 'v=0 remote-offer' });
    expect(b.sent('answer')).toMatchObject([{ peer: 'AAAA', device: 'dA' }]);
    expect(b.api.callSyncOwn).toHaveBeenCalledWith('k1', { s: 'hangup', reason: 'answered_elsewhere' });
    expect(pc.transceivers.find((t) => t.kind === 'video')).toMatchObject({ direction: 'sendrecv', sender: { track: expect.anything() } });
  });

  /** B accepts a video call whose camera opens only when the returned function is called. */
  async function acceptedBeforeCamera() {
    const b = createCallFixture();
    let openCamera;
    const real = b.media.getUserMedia;
    b.media.getUserMedia = (c) => (c.video ? new Promise((resolve) => (openCamera = () => resolve(real(c)))) : real(c));
    await b.receive(offer({ video: true }));
    b.engine.acceptCall(true);
    await settle();
    return { b, openCamera };
  }

  it('answers while its devices open and puts the camera in once it is there', async () => {
    const { b, openCamera } = await acceptedBeforeCamera();
    const pc = connections()[0];
    expect(b.sent('answer')).toHaveLength(1);
    const mic = pc.transceivers.find((t) => t.kind === 'audio').sender.track;
    expect(mic).toMatchObject({ kind: 'audio' });
    const video = pc.transceivers.find((t) => t.kind === 'video');
    expect(video.sender.track).toBeNull();
    // The first candidate goes at once, while the camera still opens.
    pc.candidate('r1');
    await settle(0);
    expect(b.sent('ice')).toHaveLength(1);
    openCamera();
    await settle();
    expect(video.sender.track).toMatchObject({ kind: 'video', readyState: 'live' });
    expect(pc.transceivers.find((t) => t.kind === 'audio').sender.track).toBe(mic);
    expect(b.sent('offer')).toEqual([]);
    expect(b.call().phase).toBe('connecting');
  });

  it('tells a peer that connected before the camera opened that the video is on', async () => {
    const { b, openCamera } = await acceptedBeforeCamera();
    connections()[0].setState('connected');
    await settle();
    openCamera();
    await settle();
    expect(b.sent('state').map((x) => x.signal.video)).toEqual([false, true]);
  });

  it('tells the caller "failed" when the microphone fails after the answer went', async () => {
    const b = createCallFixture({ fail: { audio: 'NotReadableError' } });
    await b.receive(offer());
    b.engine.acceptCall(false);
    await settle();
    expect(b.call()).toMatchObject({ phase: 'ended', note: 'Mikrofona erişilemedi' });
    expect(b.sent('hangup')).toMatchObject([{ peer: 'AAAA', device: 'dA', signal: { reason: 'failed' } }]);
    expect(connections()[0].closed).toBe(true);
  });

  it('answers without the camera when asked to', async () => {
    const b = createCallFixture();
    await b.receive(offer({ video: true }));
    b.engine.acceptCall(false);
    await settle();
    expect(b.media.opened.map((o) => o.kinds)).toEqual([['audio']]);
    expect(connections()[0].transceivers.find((t) => t.kind === 'video').sender.track).toBeNull();
  });

  it('is missed after 45 s on the front end’s clock, without a word to the caller', async () => {
    const b = createCallFixture();
    await b.receive(offer());
    await settle(44999);
    expect(b.call().phase).toBe('incoming');
    await settle(1);
    expect(b.call()).toMatchObject({ phase: 'ended', note: 'Cevapsız arama' });
    expect(b.signals).toEqual([]);
    expect(b.logged).toEqual([{ conv: 'AAAA', body: 'Cevapsız sesli arama', fromMe: false, meta: { video: false, outcome: 'missed', durationMs: null } }]);
  });

  it('counts a parked offer’s ring from its arrival', async () => {
    const b = createCallFixture();
    await b.receive(offer(), { receivedAt: Date.now() - 30000 });
    await settle(14999);
    expect(b.call().phase).toBe('incoming');
    await settle(1);
    expect(b.call().phase).toBe('ended');

    const late = createCallFixture();
    await late.receive(offer(), { callId: 'k2', receivedAt: Date.now() - 50000 });
    expect(late.call()).toMatchObject({ phase: 'ended', note: 'Cevapsız arama' });
    expect(late.tones).toEqual(['end']);
  });

  it.each([
    ['the caller hangs up', (b) => b.receive({ s: 'hangup', reason: 'hangup' }), 'Cevapsız arama', 'missed', []],
    [
      'another own device answered',
      (b) => b.receive({ s: 'hangup', reason: 'answered_elsewhere' }, { from: 'BBBB', device: 'dB2', fromMe: true }),
      'Başka bir cihazda yanıtlandı',
      'elsewhere',
      [],
    ],
    ['the user declines', (b) => b.engine.declineCall(), 'Arama reddedildi', 'declined', ['rejected']],
    ['the user hangs up while it rings', (b) => b.engine.hangUpCall(), 'Arama reddedildi', 'declined', ['rejected']],
  ])('ends when %s', async (_, cause, note, outcome, wire) => {
    const b = createCallFixture();
    await b.receive(offer());
    await cause(b);
    expect(b.call()).toMatchObject({ phase: 'ended', note });
    expect(b.logged[0].meta.outcome).toBe(outcome);
    expect(b.sent('hangup').map((x) => x.signal.reason)).toEqual(wire);
  });

  it('tells the caller "failed" when it cannot answer over a relay', async () => {
    const b = createCallFixture({ ice: [] });
    await b.receive(offer());
    b.engine.acceptCall(false);
    await settle();
    expect(b.call()).toMatchObject({ phase: 'ended', note: 'IP gizleme açık ama sunucuda aktarıcı yok' });
    expect(b.sent('hangup')).toMatchObject([{ peer: 'AAAA', device: 'dA', signal: { reason: 'failed' } }]);
  });

  it('ignores an offer whose room holds two or more people', async () => {
    const b = createCallFixture();
    const room = { participants: [{ user: 'AAAA', device: 'dA' }, { user: 'CCCC', device: 'dC' }], video: false };
    await b.receive(offer({ room }));
    expect(b.call()).toBeNull();
    expect(b.signals).toEqual([]);
  });
});

describe('a running call', () => {
  it('answers "busy" and logs a missed call once per caller and call, only for offers that would ring', async () => {
    const b = createCallFixture();
    await answered(b);
    const room2 = { participants: [{ user: 'SSSS', device: 'dS' }, { user: 'TTTT', device: 'dT' }], video: false };
    // A stranger's offer with a made-up room of two passes the "calls" rule: it must not write lines.
    await b.receive(offer({ room: room2 }), { from: 'SSSS', device: 'dS', callId: 'x1' });
    await b.receive(offer({ video: true }), { from: 'CCCC', device: 'dC', callId: 'k2' });
    await b.receive(offer({ video: true }), { from: 'CCCC', device: 'dC', callId: 'k2' });
    await b.receive(offer(), { from: 'CCCC', device: 'dC', callId: 'k3' });
    expect(b.sent('hangup').map((x) => [x.peer, x.device, x.callId, x.signal.reason])).toEqual([
      ['CCCC', 'dC', 'k2', 'busy'],
      ['CCCC', 'dC', 'k3', 'busy'],
    ]);
    expect(b.logged.map((l) => [l.conv, l.body, l.meta.outcome])).toEqual([
      ['CCCC', 'Cevapsız görüntülü arama', 'missed'],
      ['CCCC', 'Cevapsız sesli arama', 'missed'],
    ]);
    expect(b.call().id).toBe('k1');
  });

  it('hangs up to its peer and logs the call with its length', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    const pc = await calling(a);
    pc.setState('connected');
    await settle(65000);
    a.engine.hangUpCall();
    await settle();
    expect(a.sent('hangup').map((x) => [x.device, x.signal.reason])).toEqual([['dB', 'hangup']]);
    expect(a.call()).toMatchObject({ phase: 'ended', note: 'Arama sona erdi · 1:05' });
    expect(a.logged).toEqual([{ conv: 'BBBB', body: 'Giden sesli arama · 1:05', fromMe: true, meta: { video: false, outcome: 'answered', durationMs: 65000 } }]);
  });

  it('mutes by the output track and tells the connected peer both ways', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    const pc = await calling(a);
    pc.setState('connected');
    a.engine.toggleMute();
    a.engine.toggleMute();
    await settle();
    expect(a.sent('state').map((x) => x.signal.muted)).toEqual([false, true, false]);
    expect(a.call().muted).toBe(false);
  });

  it('shows the peer muting itself, by its name', async () => {
    const b = createCallFixture();
    const pc = await answered(b);
    pc.setState('connected');
    await b.receive({ s: 'state', muted: true, video: false, screen: false });
    expect(b.call()).toMatchObject({ remoteMuted: true, notice: 'Ad AAAA mikrofonunu kapattı' });
  });

  it('keeps a remote video that stalls for less than 2 s, and drops one the peer turned off at once', async () => {
    const b = createCallFixture();
    const pc = await answered(b, { video: true });
    pc.setState('connected');
    const video = pc.remoteTrack('video');
    expect(b.call().remoteVideo).toBe(true);
    video.setMuted(true);
    await settle(1999);
    video.setMuted(false);
    await settle(10);
    expect(b.call().remoteVideo).toBe(true);
    video.setMuted(true);
    await settle(2000);
    expect(b.call().remoteVideo).toBe(false);
    video.setMuted(false);
    expect(b.call().remoteVideo).toBe(true);
    await b.receive({ s: 'state', muted: false, video: false, screen: false });
    expect(b.call()).toMatchObject({ remoteVideo: false, remoteCamOff: true });
  });

  it('publishes round trip, relay and loss from the statistics every 2 s', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    const pc = await calling(a);
    const sample = (received, lost) =>
      new Map([
        ['p', { id: 'p', type: 'candidate-pair', nominated: true, state: 'succeeded', currentRoundTripTime: 0.05, localCandidateId: 'l' }],
        ['l', { id: 'l', type: 'local-candidate', candidateType: 'relay' }],
        ['in', { id: 'in', type: 'inbound-rtp', packetsReceived: received, packetsLost: lost }],
      ]);
    pc.report = sample(100, 0);
    pc.setState('connected');
    await settle(2000);
    expect(a.call()).toMatchObject({ rtt: 50, relayed: true, loss: 0 });
    pc.report = sample(190, 10);
    await settle(2000);
    expect(a.call().loss).toBe(10);
    pc.report = sample(290, 10);
    await settle(2000);
    expect(a.call().loss).toBe(0);
    // A sample that moves nothing leaves the shown view as it is: the screens draw nothing again.
    const shown = a.call();
    pc.report = sample(390, 10);
    await settle(2000);
    expect(a.call()).toBe(shown);
  });

  it('deafens by the playback volume and swaps the camera without a new offer', async () => {
    const a = createCallFixture({ user: 'AAAA', settings: { outVolume: 0.5 } });
    const pc = await calling(a, { video: true });
    pc.setState('connected');
    pc.remoteTrack('audio');
    const slot = pc.transceivers.find((t) => t.kind === 'video');
    const camera = slot.sender.track;
    a.engine.setPeerVolume('BBBB', 0.5);
    a.engine.toggleDeafen();
    a.engine.toggleDeafen();
    await a.engine.toggleCamera();
    expect(slot.sender.track).toBeNull();
    expect(a.call()).toMatchObject({ camOff: true, local: null });
    await a.engine.toggleCamera();
    expect(slot.sender.track).toBe(camera);
    expect(a.sent('offer')).toHaveLength(1);
    expect(a.sent('state').map((x) => x.signal.video)).toEqual([true, false, true]);
    expect(JSON.parse(localStorage.getItem('kisi_ses'))).toEqual({ BBBB: 0.5 });
  });

  it('shares a screen only after the user agreed, and a refusal of the picker says nothing', async () => {
    const cases = [
      { confirm: false, fail: {}, opened: false, notice: null },
      { confirm: true, fail: { screen: 'NotAllowedError' }, opened: false, notice: null },
      { confirm: true, fail: { screen: 'NotReadableError' }, opened: false, notice: 'Ekran paylaşılamadı: refused' },
      { confirm: true, fail: {}, opened: true, notice: null },
    ];
    for (const { confirm, fail, opened, notice } of cases) {
      resetConnections();
      const a = createCallFixture({ user: 'AAAA', confirm, fail });
      const pc = await calling(a);
      pc.setState('connected');
      await a.engine.toggleScreenShare();
      expect(a.media.opened.some((o) => o.kinds[0] === 'screen'), JSON.stringify(fail)).toBe(opened);
      expect(a.call()).toMatchObject({ sharing: opened, notice });
      if (opened) expect(pc.transceivers.find((t) => t.kind === 'video').sender.track).not.toBeNull();
    }
  });
});

describe('two people calling each other at once', () => {
  it('end up in exactly one connection: the higher id answers the lower one’s call', async () => {
    const a = createCallFixture({ user: 'AAAA', device: 'dA' });
    const b = createCallFixture({ user: 'BBBB', device: 'dB' });
    join(a, b);
    a.engine.startCall('BBBB', false);
    b.engine.startCall('AAAA', false);
    await settle();
    await settle();
    const aId = a.call().id;
    expect(b.call().id).toBe(aId);
    expect(a.sent('answer')).toEqual([]);
    expect(b.sent('answer')).toHaveLength(1);
    expect(a.call().phase).toBe('connecting');
    const live = connections().filter((pc) => !pc.closed);
    expect(live).toHaveLength(2);
    live.forEach((pc) => pc.setState('connected'));
    expect([a.call().phase, b.call().phase]).toEqual(['active', 'active']);
    expect(b.sent('hangup').map((x) => x.signal.reason)).toEqual(['hangup']);
  });
});

describe('what a call keeps', () => {
  it('holds no description, candidate or server in its view, its storage or its log lines', async () => {
    const a = createCallFixture({ user: 'AAAA' });
    const pc = await calling(a);
    pc.candidate('candidate:1 1 udp 1 192.0.2.7 4000 typ relay');
    await a.receive({ s: 'ice', candidates: ['{"candidate":"candidate:2 1 udp 1 192.0.2.8 4001 typ host"}'] }, { from: 'BBBB', device: 'dB', callId: a.call().id });
    await a.receive({ s: 'answer', sdp: 'broken' }, { from: 'BBBB', device: 'dB', callId: a.call().id });
    pc.setState('connected');
    await settle(100);
    const seen = JSON.stringify({ view: a.call(), storage: { ...localStorage }, problems: a.problems }, (k, v) =>
      v && typeof v === 'object' && ('tracks' in v || 'kind' in v) ? '[media]' : v,
    );
    expect(seen).not.toMatch(/sdp|candidate|192\.0\.2|turn:|credential/);
  });
});
