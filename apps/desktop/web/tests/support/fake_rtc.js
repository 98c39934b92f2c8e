// Stand-ins for the web view's media and WebRTC objects, enough for the call
// engine: tracks that mute and end, streams, a peer connection that records
// what it was given and lets a test connect it, fire candidates and tracks,
// and an audio context for the microphone chain.
let trackIds = 0;

export class FakeTrack extends EventTarget {
  constructor(kind) {
    super();
    this.kind = kind;
    this.id = kind + ++trackIds;
    this.enabled = true;
    this.muted = false;
    this.readyState = 'live';
    this.contentHint = '';
  }
  stop() {
    this.readyState = 'ended';
  }
  /** As the browser does: a change of `muted` or the end fires its event. */
  setMuted(muted) {
    this.muted = muted;
    this.dispatchEvent(new Event(muted ? 'mute' : 'unmute'));
  }
  end() {
    this.readyState = 'ended';
    this.dispatchEvent(new Event('ended'));
  }
}

export class FakeStream {
  constructor(tracks = []) {
    this.tracks = [...tracks];
  }
  getTracks() {
    return [...this.tracks];
  }
  getAudioTracks() {
    return this.tracks.filter((t) => t.kind === 'audio');
  }
  getVideoTracks() {
    return this.tracks.filter((t) => t.kind === 'video');
  }
  addTrack(track) {
    this.tracks.push(track);
  }
}

function transceiver(kind, direction, track = null) {
  const sender = {
    track,
    async replaceTrack(next) {
      sender.track = next;
    },
    setStreams() {},
  };
  return { kind, direction, currentDirection: null, stopped: false, sender, receiver: { track: new FakeTrack(kind) } };
}

let pcIds = 0;

export class FakePeerConnection {
  static made = [];

  constructor(config) {
    this.id = ++pcIds;
    this.config = config;
    this.transceivers = [];
    this.localDescription = null;
    this.remoteDescription = null;
    this.connectionState = 'new';
    this.added = [];
    this.report = new Map();
    this.closed = false;
    FakePeerConnection.made.push(this);
  }
  addTrack(track) {
    const free = this.transceivers.find((t) => t.kind === track.kind && !t.sender.track && t.direction !== 'sendrecv');
    if (free) {
      free.sender.track = track;
      free.direction = 'sendrecv';
      return free.sender;
    }
    const made = transceiver(track.kind, 'sendrecv', track);
    this.transceivers.push(made);
    return made.sender;
  }
  addTransceiver(kind, init) {
    const made = transceiver(kind, init?.direction ?? 'sendrecv');
    this.transceivers.push(made);
    return made;
  }
  getTransceivers() {
    return [...this.transceivers];
  }
  async createOffer() {
    return { type: 'offer', sdp: `v=0 fake-offer-${this.id} a=candidate:1 1 udp 1 192.0.2.9 5000 typ host` };
  }
  async createAnswer() {
    return { type: 'answer', sdp: `v=0 fake-answer-${this.id}` };
  }
  async setLocalDescription(description) {
    this.localDescription = description;
  }
  async setRemoteDescription(description) {
    if (description.sdp === 'broken') throw new DOMException('Failed to parse: ' + description.sdp, 'OperationError');
    this.remoteDescription = description;
    if (description.type === 'offer') {
      for (const kind of ['audio', 'video']) {
        if (!this.transceivers.some((t) => t.kind === kind)) this.transceivers.push(transceiver(kind, 'recvonly'));
      }
    }
  }
  async addIceCandidate(candidate) {
    this.added.push(candidate);
  }
  async getStats() {
    return this.report;
  }
  close() {
    this.closed = true;
    this.connectionState = 'closed';
  }

  // Test controls.
  setState(state) {
    this.connectionState = state;
    this.onconnectionstatechange?.();
  }
  candidate(text) {
    this.onicecandidate?.({ candidate: { toJSON: () => ({ candidate: text, sdpMid: '0', sdpMLineIndex: 0 }) } });
  }
  /** Gathering is over: the end-of-candidates event. */
  gathered() {
    this.onicecandidate?.({ candidate: null });
  }
  remoteTrack(kind) {
    const track = new FakeTrack(kind);
    this.ontrack?.({ track });
    return track;
  }
}

/** getUserMedia and getDisplayMedia that hand out fake tracks; `fail` names kinds that are refused. */
export function fakeMediaDevices({ fail = {} } = {}) {
  const devices = {
    opened: [],
    async getUserMedia(constraints) {
      const kinds = ['audio', 'video'].filter((k) => constraints[k]);
      for (const kind of kinds) if (fail[kind]) throw new DOMException('refused', fail[kind]);
      const stream = new FakeStream(kinds.map((k) => new FakeTrack(k)));
      devices.opened.push({ kinds, constraints, stream });
      return stream;
    },
    async getDisplayMedia() {
      if (fail.screen) throw new DOMException('refused', fail.screen);
      devices.opened.push({ kinds: ['screen'] });
      return new FakeStream([new FakeTrack('video')]);
    },
    async enumerateDevices() {
      return [{ kind: 'audioinput', deviceId: 'default', label: '' }];
    },
  };
  return devices;
}

const node = () => ({ connect: (next) => next, disconnect() {} });

// Every context made, with the tones it played and the outputs it was routed to.
export class FakeAudioContext {
  constructor() {
    this.state = 'running';
    this.currentTime = 0;
    this.destination = node();
    this.tones = [];
    this.sinks = [];
  }
  createGain() {
    const points = [];
    const set = (value, time) => points.push([time, value]);
    return { ...node(), gain: { value: 1, points, setTargetAtTime(v) { this.value = v; }, setValueAtTime: set, linearRampToValueAtTime: set } };
  }
  createOscillator() {
    const tones = this.tones;
    return {
      ...node(),
      type: 'sine',
      frequency: { value: 0 },
      connect(gain) {
        this.gain = gain;
        return gain;
      },
      start() {
        tones.push({ type: this.type, frequency: this.frequency.value, points: this.gain.gain.points });
      },
      stop() {},
    };
  }
  async setSinkId(id) {
    if (id === 'gone') throw new DOMException('no such device', 'NotFoundError');
    this.sinks.push(id);
  }
  createMediaStreamDestination() {
    return { ...node(), stream: new FakeStream([new FakeTrack('audio')]) };
  }
  createMediaStreamSource(stream) {
    return { ...node(), stream };
  }
  async resume() {}
  async close() {
    this.state = 'closed';
  }
}

export const fakeAudio = () => ({ volume: 1, srcObject: null, pause() {}, play: async () => {}, setSinkId: async () => {} });
