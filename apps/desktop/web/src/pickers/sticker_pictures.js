// Library stickers' pictures as in-memory addresses, fetched with
// `sticker_data` only for the cells on screen: at most six at a time, the
// newest wish first, a wish dropped when its cell went before its turn. The
// bytes decide the type and the judge what is drawn (an animation past the
// bound as its first frame), before anything is decoded; a failed fetch is forgotten (the next showing tries again), and
// at most MAX_KEPT addresses are kept, the least recently shown of those no
// cell shows going first.
import { useEffect, useReducer } from 'preact/hooks';
import { api } from '../api/commands.js';
import { drawnPicture } from '../pictures/frames.js';
import { judgeMedia } from '../pictures/sniff.js';

export const MAX_FETCHING = 6;
export const MAX_KEPT = 240;
// Stickers are made within 512 px; a larger one is drawn as its first frame at that size.
export const STICKER_SIDE = 512;

/** A cache over `fetch(id)` (the plain bytes); `urls` makes and revokes addresses, `still` first frames. */
export function createStickerPictures({ fetch, urls = URL, maxFetching = MAX_FETCHING, maxKept = MAX_KEPT, still }) {
  const entries = new Map(); // id → url, least recently shown first
  const watchers = new Map(); // id → Set of redraws
  const wished = new Set();
  const queue = [];
  let fetching = 0;

  const watched = (id) => (watchers.get(id)?.size ?? 0) > 0;

  function evict() {
    for (const [id, url] of entries) {
      if (entries.size <= maxKept) return;
      if (watched(id)) continue;
      entries.delete(id);
      if (url) urls.revokeObjectURL(url);
    }
  }

  async function load(id) {
    const bytes = await fetch(id);
    const judged = judgeMedia(bytes);
    if (judged.refused || judged.type.startsWith('video/')) return null;
    return urls.createObjectURL(await drawnPicture(bytes, judged, STICKER_SIDE, still));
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
        .then((url) => {
          fetching--;
          if (url) {
            entries.set(id, url);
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
      const url = entries.get(id);
      if (url === undefined) return undefined;
      entries.delete(id);
      entries.set(id, url);
      return url;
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
        }
      };
    },
    /** Forgets `id` (a removed sticker). */
    forget(id) {
      const url = entries.get(id);
      entries.delete(id);
      if (url) urls.revokeObjectURL(url);
    },
    size: () => entries.size,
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
