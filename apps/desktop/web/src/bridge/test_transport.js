// Commands over the test host's WebSocket. The first frame is the token the
// host printed; a raw body or a raw answer is the one binary frame that
// follows its text frame; an event for the other window's page is a frame of
// its own, answered like a call. A closed socket fails every call, pending or later.
const CLOSED = 'bağlantı kapandı';

export function createTestTransport({ url, token, WebSocketImpl = WebSocket }) {
  const socket = new WebSocketImpl(url);
  socket.binaryType = 'arraybuffer';
  const pending = new Map();
  const listeners = new Set();
  const outbox = [];
  let open = false;
  let closed = false;
  let nextCall = 1;
  let rawAnswer = null; // {call, size}: the next binary frame is its body

  const send = (...frames) => {
    if (open) frames.forEach((frame) => socket.send(frame));
    else outbox.push(...frames);
  };

  const settle = (call, settleWith) => {
    const entry = pending.get(call);
    if (!entry) return;
    pending.delete(call);
    settleWith(entry);
  };

  socket.addEventListener('open', () => {
    open = true;
    socket.send(token);
    outbox.splice(0).forEach((frame) => socket.send(frame));
  });

  socket.addEventListener('message', ({ data }) => {
    if (typeof data !== 'string') {
      const raw = rawAnswer;
      rawAnswer = null;
      if (!raw) return;
      const bytes = new Uint8Array(data);
      settle(raw.call, (entry) =>
        bytes.byteLength === raw.size ? entry.resolve(bytes) : entry.reject('beklenmeyen yanıt'),
      );
      return;
    }
    let frame;
    try {
      frame = JSON.parse(data);
    } catch {
      return;
    }
    if ('event' in frame) {
      for (const listener of listeners) listener(frame.event, frame.payload ?? null);
    } else if ('raw' in frame) {
      rawAnswer = { call: frame.call, size: frame.raw };
    } else if ('ok' in frame) {
      settle(frame.call, (entry) => entry.resolve(frame.ok));
    } else if ('err' in frame) {
      settle(frame.call, (entry) => entry.reject(frame.err));
    }
  });

  socket.addEventListener('close', () => {
    closed = true;
    open = false;
    for (const entry of pending.values()) entry.reject(CLOSED);
    pending.clear();
  });

  const call = (frames) => {
    if (closed) return Promise.reject(CLOSED);
    const id = nextCall++;
    const answer = new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
    send(...frames(id));
    return answer;
  };

  return {
    kind: 'test',
    invoke(cmd, args) {
      return call((id) => [JSON.stringify(args === undefined ? { call: id, cmd } : { call: id, cmd, args })]);
    },
    invokeRaw(cmd, bytes, headers) {
      return call((id) => [JSON.stringify({ call: id, cmd, headers, raw: bytes.byteLength }), bytes]);
    },
    emitTo(label, name, payload) {
      return call((id) => [JSON.stringify({ call: id, emit: name, to: label, payload })]);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
