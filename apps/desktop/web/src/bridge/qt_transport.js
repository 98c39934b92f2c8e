// Commands over the Qt web channel. The bridge object `lumbrio` answers every
// call by its id through the `answer` signal; a raw answer names bytes the
// program holds for one XHR read from its own scheme (fetch fails on it).
// Uploads go up in pieces first, because a channel message must stay small.
import { bytesToBase64 } from './bytes.js';

export const UPLOAD_PIECE = 768 * 1024;
const RAW_ID = /([0-9a-fA-F]{32})$/;
const UPLOAD_ID = /^[0-9A-Za-z_-]{1,64}$/;

function readRawByXhr(url) {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', url);
    xhr.responseType = 'arraybuffer';
    xhr.onload = () => {
      if ((xhr.status === 200 || xhr.status === 0) && xhr.response) resolve(new Uint8Array(xhr.response));
      else reject('beklenmeyen yanıt');
    };
    xhr.onerror = () => reject('beklenmeyen yanıt');
    xhr.send();
  });
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/**
 * @param channelTransport `qt.webChannelTransport`
 * @param QWebChannel the constructor of the injected `qwebchannel.js`
 * @param readRaw (url) => Promise<Uint8Array>; XHR in the program
 */
export function createQtTransport({ channelTransport, QWebChannel, readRaw = readRawByXhr }) {
  const pending = new Map();
  const listeners = new Set();
  let nextCall = 1;

  const settle = (call, kind, body) => {
    const entry = pending.get(Number(call));
    if (!entry) return;
    pending.delete(Number(call));
    if (kind === 'ok') entry.resolve(body === '' || body == null ? null : parseJson(body));
    else if (kind === 'raw') {
      const id = RAW_ID.exec(String(body));
      if (id) readRaw(`lumbrio://app/_raw/${id[1].toLowerCase()}`).then(entry.resolve, entry.reject);
      else entry.reject('beklenmeyen yanıt');
    } else entry.reject(parseJson(body));
  };

  // Calls made before the channel is up wait for it.
  const ready = new Promise((resolve) => {
    new QWebChannel(channelTransport, (channel) => {
      const bridge = channel.objects.lumbrio;
      bridge.answer.connect(settle);
      bridge.event.connect((name, payload) => {
        const value = payload == null ? null : parseJson(payload);
        for (const listener of listeners) listener(name, value);
      });
      resolve(bridge);
    });
  });

  const slot = (bridge, name, ...args) => new Promise((resolve) => bridge[name](...args, resolve));

  const expectAnswer = () => {
    const call = nextCall++;
    const answer = new Promise((resolve, reject) => pending.set(call, { resolve, reject }));
    return { call, answer };
  };

  return {
    kind: 'qt',
    async invoke(cmd, args) {
      const bridge = await ready;
      const { call, answer } = expectAnswer();
      bridge.invoke(call, cmd, args === undefined ? '' : JSON.stringify(args));
      return answer;
    },
    async invokeRaw(cmd, bytes, headers) {
      const bridge = await ready;
      const upload = await slot(bridge, 'openUpload', bytes.byteLength);
      // Anything but an id is the program's refusal, as a text to show.
      if (typeof upload !== 'string' || !UPLOAD_ID.test(upload)) throw upload || 'yükleme bulunamadı';
      for (let offset = 0; offset < bytes.byteLength; offset += UPLOAD_PIECE) {
        const failure = await slot(bridge, 'uploadChunk', upload, bytesToBase64(bytes.subarray(offset, offset + UPLOAD_PIECE)));
        if (typeof failure === 'string' && failure) throw failure;
      }
      const { call, answer } = expectAnswer();
      bridge.invokeRaw(call, cmd, upload, JSON.stringify(headers));
      return answer;
    },
    /** An event for the other window's page; rejects with the program's refusal. */
    async emitTo(label, name, payload) {
      const bridge = await ready;
      const refused = await slot(bridge, 'emitTo', label, name, JSON.stringify(payload));
      if (typeof refused === 'string' && refused) throw refused;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
