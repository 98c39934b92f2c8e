import { describe, expect, it, vi } from 'vitest';
import { freePlaces, gridClass, inviteStatus, toggleAdd } from '../../src/call_screen/group_rules.js';
import { addablePeople } from '../../src/calls/call_people.js';
import { BOXES, boxPlace, boxRect, callName, qualityOf, readBoxPlace, statusText } from '../../src/call_screen/screen_rules.js';
import { createCallSounds } from '../../src/calls/call_sounds.js';
import { routeToOutput } from '../../src/calls/output_device.js';
import { deviceLabel, listDevices, micConstraints } from '../../src/calls/devices.js';
import { createMicPipeline } from '../../src/calls/mic_pipeline.js';
import { createWarmMic } from '../../src/calls/warm_mic.js';
import { openMicTest } from '../../src/media_check/mic_test_chain.js';
import { logProblem } from '../../src/calls/problems.js';
import { FakeAudioContext, FakeStream, fakeMediaDevices } from '../support/fake_rtc.js';

describe('the screen of a call of several people', () => {
  const convs = new Map(
    [
      { userId: 'u1', name: 'Eda', lastTs: 5 },
      { userId: 'u2', name: 'Can', lastTs: 4, blocked: true },
      { userId: 'u3', name: 'Ufuk', lastTs: 0 },
      { userId: 'u4', name: 'Ece', lastTs: 3 },
      { userId: 'g1', name: 'Aile', lastTs: 9, group: { members: [{ user: 'me' }, { user: 'u1' }, { user: 'u3' }, { user: 'u9' }] } },
    ].map((c) => [c.userId, c]),
  );
  const call = (peers, pending = [], group = null) => ({ peers: peers.map((user) => ({ user })), pending, group, peer: 'u1', video: true });

  it('offers the group’s members, else active unblocked chats newest first, never those already in or invited', () => {
    expect(addablePeople(call([]), convs, 'me')).toEqual(['u1', 'u4']);
    expect(addablePeople(call(['u1']), convs, 'me')).toEqual(['u4']);
    expect(addablePeople(call(['u1'], ['u9'], 'g1'), convs, 'me')).toEqual(['u3']);
    const left = new Map([...convs, ['g1', { ...convs.get('g1'), group: { ...convs.get('g1').group, left: true } }]]);
    expect(addablePeople(call([], [], 'g1'), left, 'me')).toEqual([]);
  });

  it('with eight people has no free place, and ticks no further', () => {
    const full = call(['a', 'b', 'c', 'd', 'e'], ['f', 'g']);
    expect([freePlaces(full), gridClass(full)]).toEqual([0, 'n8']);
    expect(toggleAdd([], 'u4', freePlaces(full))).toEqual([]);
    expect(toggleAdd(['x'], 'u4', 2)).toEqual(['x', 'u4']);
    expect(gridClass(call(Array.from({ length: 9 }, (_, i) => 'p' + i)))).toBe('n9');
  });

  it('names the inviter of a group’s call, not of a call without a group', () => {
    expect(inviteStatus({ ...call([]), group: 'g1' }, convs, 'me')).toBe('Eda görüntülü görüşmeye çağırıyor');
    expect(inviteStatus({ ...call([]), video: false }, convs, 'me')).toBe('sesli görüşmeye çağırıyor');
  });
});

describe('call screen rules', () => {
  it.each([
    [{ phase: 'ended', note: 'Yanıt yok' }, 'Yanıt yok'],
    [{ phase: 'active', reconnecting: true, startedAt: 0 }, 'Yeniden bağlanıyor…'],
    [{ phase: 'outgoing' }, 'Aranıyor…'],
    [{ phase: 'ringing' }, 'Çalıyor…'],
    [{ phase: 'incoming', video: true }, 'Gelen görüntülü arama'],
    [{ phase: 'incoming', video: false }, 'Gelen sesli arama'],
    [{ phase: 'connecting' }, 'Bağlanıyor…'],
    [{ phase: 'active', startedAt: 1000 }, '1:01:01'],
  ])('status of %o', (call, text) => {
    expect(statusText({ reconnecting: false, ...call }, 1000 + 3661000)).toBe(text);
  });

  it('names a multi call without a group by its head count, else by its conversation', () => {
    const convs = new Map([['u1', { userId: 'u1', name: 'Eda' }]]);
    expect(callName({ multi: true, group: null, peer: 'u1', peers: [{}, {}] }, convs, 'me')).toBe('Görüşme · 3 kişi');
    expect(callName({ multi: false, group: null, peer: 'u1', peers: [] }, convs, 'me')).toBe('Eda');
  });

  it('names the level, writes the figures, the loss from 1 % on, and the relay in the tooltip', () => {
    expect(qualityOf({ rtt: 80, loss: 0.5, relayed: false })).toMatchObject({
      level: 4,
      text: '80 ms',
      tooltip: 'Mükemmel bağlantı · gecikme 80 ms · kayıp %0.5',
    });
    expect(qualityOf({ rtt: 450, loss: 4, relayed: true })).toMatchObject({
      level: 1,
      text: '450 ms · %4 kayıp',
      tooltip: 'Zayıf bağlantı · gecikme 450 ms · kayıp %4 · aktarıcı üzerinden (IP gizli)',
    });
  });

  it('places a box from its stored fractions, and a stored place that is not whole counts as none', () => {
    const storage = (text) => ({ getItem: () => text });
    const fallback = BOXES.mini.fallback;
    expect(readBoxPlace(storage('{"x":0.5,"y":0,"w":300}'), 'k', fallback)).toEqual({ x: 0.5, y: 0, w: 300 });
    for (const junk of ['nope', '{"x":0.5,"y":0}', '{"x":"1","y":0,"w":3}', null]) {
      expect(readBoxPlace(storage(junk), 'k', fallback)).toBe(fallback);
    }
    const parent = { width: 1000, height: 700 };
    const rect = boxRect(fallback, BOXES.mini, parent);
    expect(rect).toEqual({ width: 300, height: 300 / (16 / 11), left: 12 + (1000 - 300 - 24), top: 12 + 0.1 * (700 - rect.height - 24) });
    expect(boxPlace(rect, parent)).toEqual({ x: 1, y: expect.closeTo(0.1), w: 300 });
    // A small parent: 60 % of it is less than the minimum, which wins.
    expect(boxRect({ x: 0, y: 0, w: 500 }, BOXES.mini, { width: 300, height: 300 }).width).toBe(220);
  });
});

// A microphone chain as a call makes it: on the page's context when it is free, else on one of its own.
const lentChain = (warm, media, AudioContextImpl, createDenoiser) => () => {
  const context = warm.take();
  return createMicPipeline({
    getUserMedia: (c) => media.getUserMedia(c),
    AudioContextImpl,
    context: context ?? undefined,
    release: context ? (c) => warm.release(c) : null,
    createDenoiser,
  });
};

// An audio context that rests and closes, as the page's microphone context does.
class RestingContext extends FakeAudioContext {
  closed = false;
  async close() {
    this.closed = true;
  }
  async suspend() {
    this.state = 'suspended';
  }
  async resume() {
    this.state = 'running';
  }
}

describe('media helpers', () => {
  it.each([
    ['standard', true],
    ['strong', false],
    ['off', false],
  ])('asks the web view for its own noise suppression only in %s mode', (mode, suppression) => {
    expect(micConstraints('m1', mode).audio).toEqual({
      deviceId: { ideal: 'm1' },
      echoCancellation: true,
      noiseSuppression: suppression,
      autoGainControl: true,
    });
    expect(micConstraints(null, mode).audio.deviceId).toBeUndefined();
  });

  it('keeps one output track through device and mode changes; "strong" without a denoiser runs as "standard"', async () => {
    const media = fakeMediaDevices();
    const mic = createMicPipeline({ gain: 1.5, mode: 'strong', getUserMedia: (c) => media.getUserMedia(c), AudioContextImpl: FakeAudioContext });
    const track = mic.output;
    await mic.useMicrophone('m1');
    expect(mic.mode).toBe('standard');
    expect(media.opened.at(-1).constraints.audio).toMatchObject({ deviceId: { ideal: 'm1' }, noiseSuppression: true });
    await mic.setNoiseMode('off');
    await mic.useMicrophone('m2');
    expect(media.opened.at(-1).constraints.audio).toMatchObject({ deviceId: { ideal: 'm2' }, noiseSuppression: false });
    expect(mic.output).toBe(track);
    mic.close();
    expect(track.readyState).toBe('ended');
  });

  it('muted, the microphone is off the graph and the denoiser gets nothing, through a device change too; unmuted, it is back', async () => {
    // Which node each microphone source feeds now.
    const feeds = new Map();
    class Context extends FakeAudioContext {
      createMediaStreamSource(stream) {
        const source = { stream, connect: (next) => (feeds.set(source, next), next), disconnect: () => feeds.delete(source) };
        return source;
      }
    }
    const denoiser = { connect: (next) => next, disconnect() {}, stop() {} };
    const mic = createMicPipeline({ mode: 'strong', getUserMedia: (c) => fakeMediaDevices().getUserMedia(c), AudioContextImpl: Context, createDenoiser: async () => denoiser });
    await mic.useMicrophone('m1');
    expect([...feeds.values()]).toEqual([denoiser]);
    mic.setMuted(true);
    expect([mic.muted, mic.output.enabled, feeds.size]).toEqual([true, false, 0]);
    await mic.useMicrophone('m2');
    expect(feeds.size).toBe(0);
    mic.setMuted(false);
    expect([mic.muted, mic.output.enabled, [...feeds.values()]]).toEqual([false, true, [denoiser]]);
    expect([...feeds.keys()][0].stream.getAudioTracks()[0].readyState).toBe('live');
    mic.close();
  });

  it('one context for the page: warmed while ringing, lent to one chain at a time, suspended between calls', async () => {
    const made = [];
    class Context extends RestingContext {
      constructor(options) {
        super();
        this.options = options;
        made.push(this);
      }
    }
    const loads = [];
    const warm = createWarmMic({ AudioContextImpl: Context, load: (c) => loads.push(c) && Promise.resolve() });
    warm.warm();
    warm.warm();
    expect(made).toHaveLength(1);
    expect(loads).toEqual(made);
    const media = fakeMediaDevices();
    const denoised = [];
    const chain = lentChain(warm, media, Context, async (c) => (denoised.push(c), null));
    const first = chain();
    await first.useMicrophone(null);
    expect(denoised).toEqual(made);
    expect(made[0].options).toEqual({ latencyHint: 'interactive', sampleRate: 48000 });
    // A second chain meanwhile (the settings' test) gets a context of its own, closed with it.
    const beside = chain();
    expect(made).toHaveLength(2);
    beside.close();
    expect(made[1].closed).toBe(true);

    first.close();
    await Promise.resolve();
    expect(made[0].closed).toBe(false);
    expect(made[0].state).toBe('suspended');
    warm.drop();

    // Ten calls later it is still the one context, resumed for each.
    for (let i = 0; i < 10; i++) {
      const next = chain();
      await next.useMicrophone(null);
      expect(made[0].state).toBe('running');
      next.close();
    }
    expect(made).toHaveLength(2);
    expect(made[0].closed).toBe(false);
  });

  it('the page context keeps one denoiser across calls and mode changes, stopped and started again; a context of its own gets a node of its own', async () => {
    const nodes = [];
    const createDenoiser = async (context) => {
      const made = { context, outputs: 0, stopped: 0, running: true };
      made.stop = () => ((made.running = false), made.stopped++);
      made.start = () => (made.running = true);
      made.connect = (next) => (made.outputs++, next);
      made.disconnect = () => (made.outputs = 0);
      nodes.push(made);
      return made;
    };
    const warm = createWarmMic({ AudioContextImpl: FakeAudioContext, load: async () => {}, createDenoiser });
    const chain = lentChain(warm, fakeMediaDevices(), FakeAudioContext, (c) => warm.denoiser(c));
    for (let i = 0; i < 3; i++) {
      const call = chain();
      await call.useMicrophone(null);
      expect(call.mode).toBe('strong');
      expect(nodes[0].running).toBe(true);
      await call.setNoiseMode('standard');
      expect(nodes[0].running).toBe(false);
      await call.setNoiseMode('strong');
      expect(call.mode).toBe('strong');
      expect(nodes[0]).toMatchObject({ running: true, outputs: 1 });
      call.close();
      expect(nodes[0]).toMatchObject({ running: false, outputs: 0 });
    }
    expect(nodes).toHaveLength(1);

    const first = chain();
    await first.useMicrophone(null);
    const beside = chain();
    await beside.useMicrophone(null);
    beside.close();
    first.close();
    expect(nodes).toHaveLength(2);
    expect(nodes[1].context).not.toBe(nodes[0].context);
    expect(nodes[1].stopped).toBe(1);

    // A failure is not kept: the next call tries again.
    const failing = createWarmMic({ AudioContextImpl: FakeAudioContext, load: async () => {}, createDenoiser: vi.fn().mockResolvedValueOnce(null).mockImplementation(createDenoiser) });
    const context = failing.take();
    expect(await failing.denoiser(context)).toBeNull();
    expect(await failing.denoiser(context)).toBe(nodes.at(-1));
  });


  it('the settings\' microphone test borrows the page context and node: ten tests leave nothing running; beside a call it closes its own', async () => {
    const made = [];
    const live = new Set(); // connected meter and chain nodes
    class Context extends RestingContext {
      constructor() {
        super();
        made.push(this);
      }
      createAnalyser() {
        const analyser = { connect: (next) => next, disconnect: () => live.delete(analyser), fftSize: 0, getFloatTimeDomainData: (a) => a.fill(0.1) };
        live.add(analyser);
        return analyser;
      }
      createMediaStreamSource(stream) {
        const source = { stream, connect: (next) => next, disconnect: () => live.delete(source) };
        live.add(source);
        return source;
      }
    }
    const nodes = [];
    const createDenoiser = async (context) => {
      const made = { context, running: true, connect: (next) => next, disconnect() {} };
      made.stop = () => (made.running = false);
      made.start = () => (made.running = true);
      nodes.push(made);
      return made;
    };
    const mic = createWarmMic({ AudioContextImpl: Context, load: async () => {}, createDenoiser });
    const media = fakeMediaDevices();
    const frames = [];
    const open = (settings = {}) =>
      openMicTest(settings, (v) => levels.push(v), {
        mic,
        getUserMedia: (c) => media.getUserMedia(c),
        AudioContextImpl: Context,
        MediaStreamImpl: FakeStream,
        frame: (f) => frames.push(f),
        cancel: () => {},
      });
    const levels = [];
    for (let i = 0; i < 10; i++) {
      const test = await open({ micGain: 1.2 });
      expect(test.pipeline.mode).toBe('strong');
      frames.shift()();
      test.close();
      expect(nodes[0].running).toBe(false);
      expect(live.size).toBe(0);
    }
    expect(levels.length).toBe(10);
    expect(made).toHaveLength(1);
    expect(nodes).toHaveLength(1);
    expect(made[0]).toMatchObject({ closed: false, state: 'suspended' });
    expect(media.opened.every((o) => o.stream.getTracks().every((t) => t.readyState === 'ended'))).toBe(true);

    // A microphone that fails to open hands the context back too.
    const failing = await openMicTest({}, () => {}, { mic, getUserMedia: async () => Promise.reject(new DOMException('busy', 'NotReadableError')), AudioContextImpl: Context, MediaStreamImpl: FakeStream }).catch((e) => e.name);
    expect(failing).toBe('NotReadableError');
    expect(mic.take()).toBe(made[0]);

    // The call holds the page context now: the test's own context and node go with it.
    const beside = await open();
    expect(made).toHaveLength(2);
    beside.close();
    expect(made[1].closed).toBe(true);
    expect(nodes[1]).toMatchObject({ context: made[1], running: false });
    expect(live.size).toBe(0);
  });

  it('lists devices without opening one unless asked for their names', async () => {
    const media = fakeMediaDevices();
    expect((await listDevices(media)).mics).toHaveLength(1);
    expect(media.opened).toEqual([]);
    await listDevices(media, { labels: true });
    expect(media.opened.map((o) => o.kinds)).toEqual([['audio'], ['video']]);
    expect(deviceLabel({ deviceId: 'default', label: 'Default - USB Mic' }, 0)).toBe('Sistem varsayılanı (USB Mic)');
    expect(deviceLabel({ deviceId: 'x', label: '' }, 2)).toBe('Aygıt 3');
  });

  it('logs a failure by its name alone', () => {
    const lines = [];
    const error = new DOMException('Failed to set remote answer sdp: a=candidate:1 1 udp 1 192.0.2.9 5000 typ host', 'OperationError');
    logProblem('yanıt uygulanamadı', error, { warn: (line) => lines.push(line) });
    expect(lines).toEqual(['yanıt uygulanamadı: OperationError']);
  });
});

describe('call sounds', () => {
  // An audio element as the web engine has it: its sink can be set, a gone device refused.
  const fakePlayer = () => ({
    sinks: [],
    plays: 0,
    paused: true,
    srcObject: null,
    async setSinkId(id) {
      if (id === 'gone') throw new DOMException('no such device', 'NotFoundError');
      this.sinks.push(id);
    },
    play() {
      this.plays += 1;
      this.paused = false;
      return Promise.resolve();
    },
  });

  it('plays through an audio element on the chosen output, and the default one when that is gone', async () => {
    let speaker = 'spk1';
    const made = [];
    const players = [];
    class Context extends FakeAudioContext {
      constructor() {
        super();
        made.push(this);
      }
      async setSinkId() {
        throw new Error('the context itself is never routed');
      }
      createMediaStreamDestination() {
        return (this.out = super.createMediaStreamDestination());
      }
    }
    const sounds = createCallSounds({
      AudioContextImpl: Context,
      createAudio: () => (players.push(fakePlayer()), players.at(-1)),
      speakerId: () => speaker,
    });
    await sounds.speakerTest();
    const [context] = made;
    const [player] = players;
    expect(player.srcObject).toBe(context.out.stream);
    expect(player.sinks).toEqual(['spk1']);
    expect(player.plays).toBe(1);
    expect(context.tones.map((t) => [t.type, t.frequency])).toEqual([
      ['triangle', 523.25],
      ['triangle', 659.25],
      ['triangle', 783.99],
    ]);
    // 20 ms ahead, up in 20 ms, held to 40 ms before its end, silent at 0.5 s.
    expect(context.tones[1].points.flat()).toEqual([0.14, 0, 0.16, 0.08, 0.6, 0.08, 0.64, 0].map((v) => expect.closeTo(v)));
    speaker = 'gone';
    await sounds.speakerTest();
    expect(made).toHaveLength(1);
    expect(players).toHaveLength(1);
    expect(player.sinks).toEqual(['spk1', '']);
    expect(player.plays).toBe(1);
    expect(context.tones).toHaveLength(6);
  });

  it('lets its context and element rest once no sound is left, and wakes them for the next', async () => {
    vi.useFakeTimers();
    try {
      let context = null;
      class Context extends FakeAudioContext {
        constructor() {
          super();
          context = this;
        }
        async suspend() {
          this.state = 'suspended';
        }
        async resume() {
          this.state = 'running';
        }
      }
      const player = {
        ...fakePlayer(),
        pause() {
          this.paused = true;
        },
      };
      const sounds = createCallSounds({ AudioContextImpl: Context, createAudio: () => player });
      const resting = () => [context.state, player.paused];
      const stopDial = sounds.dial();
      await vi.advanceTimersByTimeAsync(12000);
      expect(resting()).toEqual(['running', false]);
      stopDial();
      // Its last tone still sounds: the context runs on until it is over.
      await vi.advanceTimersByTimeAsync(2000);
      expect(resting()).toEqual(['running', false]);
      context.currentTime = 60;
      await vi.advanceTimersByTimeAsync(2000);
      expect(resting()).toEqual(['suspended', true]);
      const stopRing = sounds.ring();
      await vi.advanceTimersByTimeAsync(0);
      expect(resting()).toEqual(['running', false]);
      expect(player.plays).toBe(2);
      stopRing();
    } finally {
      vi.useRealTimers();
    }
  });

  it('tells whether the chosen output took', async () => {
    const rows = [
      { target: fakePlayer(), id: 'spk1', took: true, sinks: ['spk1'], proves: 'a known device is used' },
      { target: fakePlayer(), id: null, took: true, sinks: [''], proves: 'none chosen is the default' },
      { target: fakePlayer(), id: 'gone', took: false, sinks: [''], proves: 'a gone device falls back to the default' },
      { target: {}, id: 'spk1', took: false, sinks: undefined, proves: 'no sink choice leaves the default' },
    ];
    for (const row of rows) {
      expect(await routeToOutput(row.target, row.id), row.proves).toBe(row.took);
      expect(row.target.sinks, row.proves).toEqual(row.sinks);
    }
  });
});
