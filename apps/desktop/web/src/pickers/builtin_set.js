// The built-in stickers served with the page under /stickers/noto/: the list
// in paket.json (read once per page; a failure counts as empty), each entry's
// preview and picture, and the picture's bytes for sending, which must be
// what the page really serves: a read that failed or stopped short is
// refused here before anything goes to the back end.
import { readPageFile } from '../api/page_file.js';

export const SET_PATH = '/stickers/noto/';
export const MAX_BUILTIN_BYTES = 2_097_152;
const CP = /^[0-9a-f]{1,6}(-[0-9a-f]{1,6})*$/;
const KEY_MAX = 48;

export const BAD_BUILTIN = 'çıkartma okunamadı';

export const previewUrl = (cp) => `${SET_PATH}${cp}-p.webp`;
export const pictureUrl = (cp) => `${SET_PATH}${cp}.webp`;

/** The entries {e, cp} of a read paket.json that are sound. */
export function readSet(raw) {
  if (!Array.isArray(raw)) return [];
  const seen = new Set();
  return raw.filter((entry) => {
    const ok = typeof entry?.e === 'string' && typeof entry?.cp === 'string' && entry.cp.length <= KEY_MAX && CP.test(entry.cp);
    if (!ok || seen.has(entry.cp)) return false;
    seen.add(entry.cp);
    return true;
  });
}

let loading = null;

/** The built-in set, read once per page. */
export function builtinSet(read = readPageFile) {
  if (!loading) {
    loading = read(SET_PATH + 'paket.json', 'text').then(
      (text) => {
        try {
          return readSet(JSON.parse(text));
        } catch {
          return [];
        }
      },
      () => [],
    );
  }
  return loading;
}

/** For tests: the next `builtinSet` reads again. */
export function forgetBuiltinSet() {
  loading = null;
}

const ascii = (bytes, at, text) => [...text].every((c, i) => bytes[at + i] === c.charCodeAt(0));

/** Whether `bytes` are a whole WebP file: its signature, and a RIFF length that is the file's. */
export function isWholeWebp(bytes) {
  if (!(bytes instanceof Uint8Array) || bytes.length < 20 || bytes.length > MAX_BUILTIN_BYTES) return false;
  if (!ascii(bytes, 0, 'RIFF') || !ascii(bytes, 8, 'WEBP')) return false;
  const riff = (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24)) >>> 0;
  return riff + 8 === bytes.length;
}

/** The picture of the built-in `cp`, checked; rejects with BAD_BUILTIN. */
export async function builtinBytes(cp, read = readPageFile) {
  const buffer = await read(pictureUrl(cp));
  const bytes = buffer ? new Uint8Array(buffer) : null;
  if (!isWholeWebp(bytes)) throw BAD_BUILTIN;
  return bytes;
}
