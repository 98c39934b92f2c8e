// Library stickers' pictures as in-memory addresses, fetched with
// `sticker_data` only for the cells on screen: at most six at a time, the
// newest wish first, a wish dropped when its cell went before its turn. The
// bytes decide the type and the judge what is drawn (an animation past the
// bound as its first frame), before anything is decoded; a failed fetch is forgotten (the next showing tries again), and
// at most MAX_KEPT addresses and MAX_KEPT_BYTES of their pictures are kept
// once the picker is closed, the least recently shown of those no cell shows
// going first.
import { useEffect, useReducer } from 'preact/hooks';
import { api } from '../api/commands.js';
import { drawnPicture } from '../pictures/frames.js';
import { judgeMedia } from '../pictures/sniff.js';

export const MAX_FETCHING = 6;
export const MAX_KEPT = 240;
// A library of large animated stickers would otherwise hold hundreds of MB behind its addresses.
export const MAX_KEPT_BYTES = 32 * 1024 * 1024;
// Stickers are made within 512 px; a larger one is drawn as its first frame at that size.
export const STICKER_SIDE = 512;

/** A cache over `fetch(id)` (the plain bytes); `urls` makes and revokes addresses, `still` first frames. */
export function createStickerPictures({ fetch, urls = URL, maxFetching = MAX_FETCHING, maxKept = MAX_KEPT, maxKeptBytes = MAX_KEPT_BYTES, still }) {
  const entries = new Map(); // id → {url, bytes}, least recently shown first
  let held = 0;
  const watchers = new Map(); // id → Set of redraws
  const wished = new Set();
  const queue = [];
  let fetching = 0;

  const watched = (id) => (watchers.get(id)?.size ?? 0) > 0;

  const drop = (id) => {
    const entry = entries.get(id);
    if (!entry) return;
    entries.delete(id);
    held -= entry.bytes;
    if (entry.url) urls.revokeObjectURL(entry.url);
  };

  function evict() {
    for (const id of [...entries.keys()]) {
      if (entries.size <= maxKept && held <= maxKeptBytes) return;
      if (!watched(id)) drop(id);
    }
  }

  async function load(id) {
    const bytes = await fetch(id);
    const judged = judgeMedia(bytes);
    if (judged.refused || judged.type.startsWith('video/')) return null;
    const picture = await drawnPicture(bytes, judged, STICKER_SIDE, still);
    return { url: urls.createObjectURL(picture), bytes: picture.size ?? 0 };
  }

  function pump() {
    while (fetching < maxFetching && queue.length) {
      const id = queue.pop();
      if (!wished.has(id)) continue;
      wished.delete(id);
      if (!watched(id) || entries.has(id)) continue;
      fetching++;
      load(id)
        .catch(() => null)
        .then((entry) => {
          fetching--;
          if (entry) {
            entries.set(id, entry);
            held += entry.bytes;
            evict();
            for (const redraw of [...(watchers.get(id) ?? [])]) redraw();
          }
          pump();
        });
    }
  }

  return {
    /** The address of `id`, or undefined while unknown; it counts as just shown. */
    peek(id) {
      const entry = entries.get(id);
      if (entry === undefined) return undefined;
      entries.delete(id);
      entries.set(id, entry);
      return entry.url;
    },
    /** Calls `redraw` when `id` arrives and fetches it while watched; returns the end of the watch. */
    watch(id, redraw) {
      if (!watchers.has(id)) watchers.set(id, new Set());
      watchers.get(id).add(redraw);
      if (!entries.has(id) && !wished.has(id)) {
        wished.add(id);
        queue.push(id);
        pump();
      }
      return () => {
        const set = watchers.get(id);
        set?.delete(redraw);
        if (set?.size === 0) {
          watchers.delete(id);
          wished.delete(id);
          // What the open picker kept past the bounds goes once its cells are gone.
          evict();
        }
      };
    },
    /** Forgets `id` (a removed sticker). */
    forget(id) {
      drop(id);
    },
    size: () => entries.size,
    bytes: () => held,
    fetching: () => fetching,
  };
}

export const stickerPictures = createStickerPictures({ fetch: (id) => api.stickerData(id) });

/** The address of sticker `id` while shown; null until it arrives or when it cannot be shown. */
export function useStickerPicture(id) {
  const [, redraw] = useReducer((n) => n + 1, 0);
  useEffect(() => stickerPictures.watch(id, redraw), [id]);
  return stickerPictures.peek(id) ?? null;
}
