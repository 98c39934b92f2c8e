// The pictures loaded from attachments, as in-memory addresses: at most 40
// (and, where given, at most so many bytes), the oldest released when more
// come; one fetch per id however many ask,
// and a failed one forgotten so a later ask tries again. The bytes decide the
// type (never the sender's word), and the judge's verdict what is drawn
// (before anything is decoded): the whole picture, a large one scaled down,
// only the first frame of an animation past the bound, or nothing.
import { STILL_SIDE, firstFrame, scaleDown } from '../pictures/frames.js';
import { judgeMedia } from '../pictures/sniff.js';

export const CACHE_MAX = 40;
// Pictures past this many pixels are shown decoded to fit SCALED_SIDE.
export const SCALE_ABOVE_PIXELS = 12_000_000;
export const SCALED_SIDE = 4096;

export const REFUSED_KIND = 'bu dosya gösterilemiyor';
export const REFUSED_SIZE = 'görsel çok büyük';

const largePicture = (size) => size.width * size.height > SCALE_ABOVE_PIXELS;

/**
 * `fetch(id)` gives the plain bytes; `urls` makes and revokes addresses
 * (`URL` in the page); `scale(blob, size, side)` decodes a picture scaled to
 * fit `scaledSide`, for those `scaleWhen(size, type)` picks, and `still`
 * (blob, size, side) the first frame of an animation judged "still";
 * `maxBytes` bounds the bytes held (the newest entry always stays).
 */
export function createPictureCache({
  fetch,
  urls = URL,
  max = CACHE_MAX,
  maxBytes = Infinity,
  scale = scaleDown,
  still = firstFrame,
  scaleWhen = largePicture,
  scaledSide = SCALED_SIDE,
}) {
  const ready = new Map(); // id → {url, type, bytes}, oldest first
  const pending = new Map(); // id → promise
  let held = 0;

  const release = (id) => {
    const gone = ready.get(id);
    ready.delete(id);
    held -= gone.bytes;
    urls.revokeObjectURL(gone.url);
  };

  const keep = (id, entry) => {
    ready.set(id, entry);
    held += entry.bytes;
    while (ready.size > max || (held > maxBytes && ready.size > 1)) release(ready.keys().next().value);
  };

  async function load(id) {
    const bytes = await fetch(id);
    const judged = judgeMedia(bytes);
    if (judged.refused) throw judged.refused === 'kind' ? REFUSED_KIND : REFUSED_SIZE;
    let blob = new Blob([bytes], { type: judged.type });
    if (judged.verdict === 'still') {
      blob = await still(blob, judged.size, Math.min(scaledSide, STILL_SIDE)).catch(() => {
        throw REFUSED_SIZE;
      });
    } else if (judged.size && scaleWhen(judged.size, judged.type)) {
      blob = (await scale(blob, judged.size, scaledSide).catch(() => null)) ?? blob;
    }
    return { url: urls.createObjectURL(blob), type: blob.type, bytes: blob.size };
  }

  return {
    /** The entry if loaded, else undefined; a hit counts as a fresh use. */
    peek(id) {
      const entry = ready.get(id);
      if (entry) {
        ready.delete(id);
        ready.set(id, entry);
      }
      return entry;
    },
    /** Resolves to {url, type}; rejects with the fetch's error or a refusal text. */
    get(id) {
      const hit = this.peek(id);
      if (hit) return Promise.resolve(hit);
      if (pending.has(id)) return pending.get(id);
      const loading = load(id).then(
        (entry) => {
          pending.delete(id);
          keep(id, entry);
          return entry;
        },
        (error) => {
          pending.delete(id);
          throw error;
        },
      );
      pending.set(id, loading);
      return loading;
    },
    /** Releases every entry whose id `keep` refuses (the stories gone from the list, say). */
    retain(keep) {
      for (const id of [...ready.keys()]) if (!keep(id)) release(id);
    },
    size: () => ready.size,
    bytes: () => held,
  };
}
