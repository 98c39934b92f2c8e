// A trace of a call's set-up in a window: run in the page before its
// scripts (`page.addInitScript(traceCallSetUp)`), it notes when call
// commands go out and their answers come back, when call events arrive (by
// signal kind), when the microphone and audio context open, and every peer
// connection's steps. `window.callTrace` holds {t, what} in page time
// (milliseconds since the epoch, so pages on one machine line up).
export function traceCallSetUp() {
  const trace = [];
  window.callTrace = trace;
  const note = (what) => trace.push({ t: performance.timeOrigin + performance.now(), what });
  const timed = (owner, name, label) => {
    const real = owner[name];
    if (typeof real !== 'function') return;
    owner[name] = function (...args) {
      const what = typeof label === 'function' ? label.apply(this, args) : label;
      note(what + ' start');
      const result = real.apply(this, args);
      Promise.resolve(result).then(
        () => note(what + ' done'),
        () => note(what + ' failed'),
      );
      return result;
    };
  };

  // Commands out and their answers; "call" events in.
  const Socket = window.WebSocket;
  const calls = new Map();
  window.WebSocket = class extends Socket {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', ({ data }) => {
        if (typeof data !== 'string' || !data.startsWith('{')) return;
        let frame;
        try {
          frame = JSON.parse(data);
        } catch {
          return;
        }
        if (frame.event === 'call') note(`event ${frame.payload?.signal?.s} from ${String(frame.payload?.from).slice(0, 6)}`);
        else if (('ok' in frame || 'err' in frame) && calls.has(frame.call)) {
          note(calls.get(frame.call) + ' answered');
          calls.delete(frame.call);
        }
      });
    }
    send(frame) {
      if (typeof frame === 'string' && frame.startsWith('{')) {
        try {
          const { call, cmd, args } = JSON.parse(frame);
          if (cmd === 'call_signal' || cmd === 'ice_servers' || cmd === 'call_sync_own') {
            const what = cmd === 'call_signal' ? `send ${args?.signal?.s} to ${String(args?.peer).slice(0, 6)}` : cmd;
            calls.set(call, what);
            note(what);
          }
        } catch {
          // not a command
        }
      }
      return super.send(frame);
    }
  };

  const media = navigator.mediaDevices;
  if (media) timed(media, 'getUserMedia', (c) => 'getUserMedia ' + Object.keys(c ?? {}).filter((k) => c[k]).join('+'));
  if (window.AudioContext) {
    timed(AudioContext.prototype, 'resume', 'audio context resume');
    timed(AudioWorklet.prototype, 'addModule', 'worklet module');
  }

  const Real = window.RTCPeerConnection;
  let count = 0;
  window.RTCPeerConnection = class extends Real {
    constructor(...args) {
      super(...args);
      const id = 'pc' + ++count;
      note(id + ' made');
      this.addEventListener('icecandidate', (e) => note(`${id} candidate ${e.candidate ? e.candidate.type : 'end'}`));
      this.addEventListener('connectionstatechange', () => note(`${id} ${this.connectionState}`));
      for (const name of ['createOffer', 'createAnswer', 'setLocalDescription', 'setRemoteDescription']) timed(this, name, `${id} ${name}`);
    }
  };
}

/** The trace entries of `pages` ({name, page}) from `since` on, merged in time order, as lines of text. */
export async function traceLines(pages, since) {
  const all = [];
  for (const { name, page } of pages) {
    const entries = await page.evaluate(() => window.callTrace ?? []);
    for (const e of entries) if (e.t >= since) all.push({ ...e, name });
  }
  all.sort((x, y) => x.t - y.t);
  return all.map((e) => `${String(Math.round(e.t - since)).padStart(6)} ms  ${e.name.padEnd(6)} ${e.what}`);
}
