import { describe, expect, it, vi } from 'vitest';
import { createQtTransport, UPLOAD_PIECE } from '../../src/bridge/qt_transport.js';
import { createTestTransport } from '../../src/bridge/test_transport.js';

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

// The program's bridge object as QWebChannel shows it: slots take a callback
// last, signals have connect().
function fakeQt({ uploadId = 'u1', chunkAnswer } = {}) {
  const signal = () => {
    const handlers = [];
    return { connect: (fn) => handlers.push(fn), fire: (...args) => handlers.forEach((fn) => fn(...args)) };
  };
  const bridge = {
    invoked: [],
    chunks: [],
    answer: signal(),
    event: signal(),
    invoke: vi.fn((call, name, argsJson) => bridge.invoked.push({ call, name, argsJson })),
    invokeRaw: vi.fn((call, name, upload, headersJson) => bridge.invoked.push({ call, name, upload, headersJson })),
    openUpload: vi.fn((size, done) => done(uploadId)),
    emitTo: vi.fn((label, name, payload, done) => {
      bridge.invoked.push({ label, name, payload });
      done(label === 'kamera' ? '' : 'bu olay bu pencereye gönderilemez');
    }),
    uploadChunk: vi.fn((id, base64, done) => {
      bridge.chunks.push(atob(base64).length);
      done(chunkAnswer);
    }),
  };
  let ready;
  class QWebChannel {
    constructor(transport, onReady) {
      ready = () => onReady({ objects: { lumbrio: bridge } });
    }
  }
  return { bridge, QWebChannel, open: () => ready() };
}

describe('Qt transport', () => {
  it('waits for the channel, then answers each call by its id', async () => {
    const qt = fakeQt();
    const transport = createQtTransport({ channelTransport: {}, QWebChannel: qt.QWebChannel });
    const first = transport.invoke('app_state');
    const second = transport.invoke('lookup', { query: 'ali' });
    await flush();
    expect(qt.bridge.invoked).toEqual([]);
    qt.open();
    await flush();
    const [a, b] = qt.bridge.invoked;
    expect(b).toEqual({ call: b.call, name: 'lookup', argsJson: '{"query":"ali"}' });
    qt.bridge.answer.fire(b.call, 'err', '"kullanıcı bulunamadı"');
    qt.bridge.answer.fire(a.call, 'ok', '{"registered":true}');
    await expect(first).resolves.toEqual({ registered: true });
    await expect(second).rejects.toBe('kullanıcı bulunamadı');
  });

  it('reads a raw answer once from the program scheme', async () => {
    const qt = fakeQt();
    const readRaw = vi.fn(async () => new Uint8Array([5, 6]));
    const transport = createQtTransport({ channelTransport: {}, QWebChannel: qt.QWebChannel, readRaw });
    qt.open();
    const answer = transport.invoke('file_data', { id: 'm1' });
    await flush();
    const id = 'ab'.repeat(16);
    qt.bridge.answer.fire(qt.bridge.invoked[0].call, 'raw', `/_raw/${id}`);
    await expect(answer).resolves.toEqual(new Uint8Array([5, 6]));
    expect(readRaw).toHaveBeenCalledWith(`lumbrio://app/_raw/${id}`);
    // An answer for a call that is not waiting changes nothing.
    qt.bridge.answer.fire(qt.bridge.invoked[0].call, 'ok', 'null');
    expect(readRaw).toHaveBeenCalledTimes(1);
  });

  it('refuses a raw answer that names no held body', async () => {
    const qt = fakeQt();
    const transport = createQtTransport({ channelTransport: {}, QWebChannel: qt.QWebChannel, readRaw: vi.fn() });
    qt.open();
    const answer = transport.invoke('file_data', { id: 'm1' });
    await flush();
    qt.bridge.answer.fire(qt.bridge.invoked[0].call, 'raw', 'http://elsewhere/x');
    await expect(answer).rejects.toBe('beklenmeyen yanıt');
  });

  it('uploads in 768 KiB pieces before the raw call', async () => {
    const qt = fakeQt();
    const transport = createQtTransport({ channelTransport: {}, QWebChannel: qt.QWebChannel });
    qt.open();
    const bytes = new Uint8Array(UPLOAD_PIECE * 2 + 10).fill(7);
    const answer = transport.invokeRaw('send_file_bytes', bytes, { 'x-conv': 'c1' });
    await vi.waitFor(() => expect(qt.bridge.invoked).toHaveLength(1));
    expect(qt.bridge.openUpload).toHaveBeenCalledWith(bytes.byteLength, expect.any(Function));
    expect(qt.bridge.chunks).toEqual([UPLOAD_PIECE, UPLOAD_PIECE, 10]);
    const sent = qt.bridge.invoked[0];
    expect(sent).toMatchObject({ name: 'send_file_bytes', upload: 'u1', headersJson: '{"x-conv":"c1"}' });
    qt.bridge.answer.fire(sent.call, 'ok', '{"id":"m9"}');
    await expect(answer).resolves.toEqual({ id: 'm9' });
  });

  it.each([
    ['a refused upload', { uploadId: 'dosya çok büyük (en fazla 100 MB)' }, 'dosya çok büyük (en fazla 100 MB)'],
    ['a failed piece', { chunkAnswer: 'yükleme bulunamadı' }, 'yükleme bulunamadı'],
  ])('%s fails the call with the program text', async (_, options, text) => {
    const qt = fakeQt(options);
    const transport = createQtTransport({ channelTransport: {}, QWebChannel: qt.QWebChannel });
    qt.open();
    await expect(transport.invokeRaw('sticker_add', new Uint8Array(3), {})).rejects.toBe(text);
    expect(qt.bridge.invokeRaw).not.toHaveBeenCalled();
  });

  it('sends an event to the other window as JSON and rejects with the refusal', async () => {
    const qt = fakeQt();
    const transport = createQtTransport({ channelTransport: {}, QWebChannel: qt.QWebChannel });
    qt.open();
    await expect(transport.emitTo('kamera', 'kamera-ana', { t: 'durum', muted: true })).resolves.toBeUndefined();
    await expect(transport.emitTo('main', 'kamera-ana', { t: 'x' })).rejects.toBe('bu olay bu pencereye gönderilemez');
    expect(qt.bridge.invoked[0]).toEqual({ label: 'kamera', name: 'kamera-ana', payload: '{"t":"durum","muted":true}' });
  });

  it('hands events on with their payload parsed', () => {
    const qt = fakeQt();
    const transport = createQtTransport({ channelTransport: {}, QWebChannel: qt.QWebChannel });
    const seen = [];
    transport.subscribe((name, payload) => seen.push([name, payload]));
    qt.open();
    qt.bridge.event.fire('conn', '"online"');
    qt.bridge.event.fire('stories', null);
    expect(seen).toEqual([
      ['conn', 'online'],
      ['stories', null],
    ]);
  });
});

// The test host's socket, driven by hand.
class FakeSocket {
  static last = null;
  constructor(url) {
    this.url = url;
    this.sent = [];
    this.listeners = {};
    FakeSocket.last = this;
  }
  addEventListener(name, fn) {
    (this.listeners[name] ??= []).push(fn);
  }
  send(frame) {
    this.sent.push(frame);
  }
  fire(name, event = {}) {
    (this.listeners[name] ?? []).forEach((fn) => fn(event));
  }
  receive(data) {
    this.fire('message', { data: typeof data === 'string' || data instanceof ArrayBuffer ? data : JSON.stringify(data) });
  }
}

function testTransport() {
  const transport = createTestTransport({ url: 'ws://127.0.0.1:9/_bridge', token: 'f00d', WebSocketImpl: FakeSocket });
  return { transport, socket: FakeSocket.last };
}

describe('test transport', () => {
  it('sends the token first, then the calls made before the socket opened', () => {
    const { transport, socket } = testTransport();
    transport.invoke('app_state');
    transport.invoke('lookup', { query: 'ali' });
    expect(socket.sent).toEqual([]);
    socket.fire('open');
    expect(socket.sent).toEqual(['f00d', '{"call":1,"cmd":"app_state"}', '{"call":2,"cmd":"lookup","args":{"query":"ali"}}']);
  });

  it('pairs answers with calls whatever their order', async () => {
    const { transport, socket } = testTransport();
    socket.fire('open');
    const a = transport.invoke('app_state');
    const b = transport.invoke('lookup', { query: 'x' });
    socket.receive({ call: 2, err: 'bulunamadı' });
    socket.receive({ call: 1, ok: { registered: false } });
    await expect(a).resolves.toEqual({ registered: false });
    await expect(b).rejects.toBe('bulunamadı');
  });

  it('pairs a raw answer with the binary frame after it', async () => {
    const { transport, socket } = testTransport();
    socket.fire('open');
    const a = transport.invoke('file_data', { id: 'm1' });
    const b = transport.invoke('mark_read', { conv: 'c' });
    socket.receive({ call: 1, raw: 3 });
    socket.receive(new Uint8Array([1, 2, 3]).buffer);
    socket.receive({ call: 2, ok: null });
    await expect(a).resolves.toEqual(new Uint8Array([1, 2, 3]));
    await expect(b).resolves.toBeNull();
  });

  it('refuses a raw answer whose body has another length', async () => {
    const { transport, socket } = testTransport();
    socket.fire('open');
    const a = transport.invoke('file_data', { id: 'm1' });
    socket.receive({ call: 1, raw: 4 });
    socket.receive(new Uint8Array([1]).buffer);
    await expect(a).rejects.toBe('beklenmeyen yanıt');
  });

  it('sends a raw body as the frame right after its call', () => {
    const { transport, socket } = testTransport();
    socket.fire('open');
    const bytes = new Uint8Array([9, 9]);
    transport.invokeRaw('sticker_add', bytes, { 'x-name': 'a' });
    expect(socket.sent.slice(1)).toEqual(['{"call":1,"cmd":"sticker_add","headers":{"x-name":"a"},"raw":2}', bytes]);
  });

  it('sends an event to the other window as a frame of its own, answered like a call', async () => {
    const { transport, socket } = testTransport();
    socket.fire('open');
    const sent = transport.emitTo('main', 'kamera-pencere', { t: 'hazir' });
    expect(socket.sent[1]).toBe('{"call":1,"emit":"kamera-pencere","to":"main","payload":{"t":"hazir"}}');
    socket.receive({ call: 1, err: 'bu olay bu pencereye gönderilemez' });
    await expect(sent).rejects.toBe('bu olay bu pencereye gönderilemez');
  });

  it('fails pending and later calls once the socket closes', async () => {
    const { transport, socket } = testTransport();
    socket.fire('open');
    const pending = transport.invoke('app_state');
    socket.fire('close');
    await expect(pending).rejects.toBe('bağlantı kapandı');
    await expect(transport.invoke('app_state')).rejects.toBe('bağlantı kapandı');
  });

  it('hands events on and ignores frames it cannot read', () => {
    const { transport, socket } = testTransport();
    const seen = [];
    transport.subscribe((name, payload) => seen.push([name, payload]));
    socket.fire('open');
    socket.receive('not json');
    socket.receive({ event: 'typing', payload: { conv: 'c', user: null } });
    socket.receive({ event: 'stories' });
    expect(seen).toEqual([
      ['typing', { conv: 'c', user: null }],
      ['stories', null],
    ]);
  });
});
