// Avatar pictures as in-memory addresses, one entry per user. Each avatar
// listens to its own user's entry only, so an arriving picture redraws the
// avatars that show it and no other. The judge decides what of a picture is
// drawn: an animation past the bound, or a still larger than a photo is ever
// made, only as a small first frame; what can never be drawn, or is no
// picture, not at all (the initials stay). Pictures are fetched a few at a time,
// newest wish first, and only while an avatar still shows that user; the
// cache keeps a bounded number of addresses, dropping the least recently
// shown of those no avatar shows.
import { useEffect, useReducer, useRef } from 'preact/hooks';
import { api } from '../api/commands.js';
import { drawnPicture } from '../pictures/frames.js';
import { judgeMedia } from '../pictures/sniff.js';

export const MAX_FETCHING = 4;
export const MAX_KEPT = 300;

const entries = new Map(); // key → {ver, url}, least recently shown first; url null when it failed
const listeners = new Map(); // key → Set of redraws
const asked = new Map(); // key → the version waiting or on its way
const queue = []; // {user, key, ver}
let fetching = 0;

const keyOf = (user) => user ?? 'me';

// The side of the photos the program makes.
export const AVATAR_SIDE = 640;

/** The blob an avatar draws of `bytes`; null when nothing of them may be drawn. */
export async function avatarPicture(bytes, still) {
  const judged = judgeMedia(bytes);
  if (judged.refused || !judged.type.startsWith('image/')) return null;
  return drawnPicture(bytes, judged, AVATAR_SIDE, still).catch(() => null);
}

/** The entry of `user` ("me" for null: the user's own), or undefined; it counts as just shown. */
export function pictureEntry(user) {
  const key = keyOf(user);
  const entry = entries.get(key);
  if (entry) {
    entries.delete(key);
    entries.set(key, entry);
  }
  return entry;
}

const watched = (key) => (listeners.get(key)?.size ?? 0) > 0;

/** Calls `redraw` whenever the entry of `user` changes; returns the end of it. */
export function watchPicture(user, redraw) {
  const key = keyOf(user);
  if (!listeners.has(key)) listeners.set(key, new Set());
  listeners.get(key).add(redraw);
  return () => {
    const set = listeners.get(key);
    set?.delete(redraw);
    if (set?.size === 0) listeners.delete(key);
  };
}

function evict() {
  for (const [key, entry] of entries) {
    if (entries.size <= MAX_KEPT) return;
    if (watched(key)) continue;
    entries.delete(key);
    if (entry.url) URL.revokeObjectURL(entry.url);
  }
}

function keep(key, ver, url) {
  const old = entries.get(key);
  if (old?.url && old.url !== url) URL.revokeObjectURL(old.url);
  entries.delete(key);
  entries.set(key, { ver, url });
  evict();
  for (const redraw of [...(listeners.get(key) ?? [])]) redraw();
}

function pump() {
  while (fetching < MAX_FETCHING && queue.length) {
    const { user, key, ver } = queue.pop();
    if (asked.get(key) !== ver) continue; // a newer version replaced it
    if (!watched(key)) {
      asked.delete(key); // nobody shows it any more: asked again when an avatar does
      continue;
    }
    fetching++;
    api
      .avatarData(user)
      .then((bytes) => avatarPicture(bytes))
      .then((blob) => (blob ? URL.createObjectURL(blob) : null))
      .catch(() => null)
      .then((url) => {
        fetching--;
        if (asked.get(key) === ver) {
          asked.delete(key);
          keep(key, ver, url);
        } else if (url) {
          URL.revokeObjectURL(url);
        }
        pump();
      });
  }
}

/** Asks for `user`'s picture of version `ver` unless it is known or asked for already; it is fetched while watched. */
export function wantPicture(user, ver) {
  const key = keyOf(user);
  if (!ver || entries.get(key)?.ver === ver || asked.get(key) === ver) return;
  asked.set(key, ver);
  queue.push({ user: user ?? null, key, ver });
  pump();
}

/** The address of `user`'s picture of version `ver` (null while unknown, failed or without a version). */
export function usePicture(user, ver) {
  const [, redraw] = useReducer((n) => n + 1, 0);
  const entry = ver ? pictureEntry(user) : undefined;
  const url = entry?.ver === ver ? entry.url : null;
  const shown = useRef(url);
  shown.current = url;
  useEffect(() => {
    if (!ver) return undefined;
    const end = watchPicture(user, redraw);
    wantPicture(user, ver);
    // Arrived between the drawing and now.
    const now = entries.get(keyOf(user));
    if ((now?.ver === ver ? now.url : null) !== shown.current) redraw();
    return end;
  }, [user, ver]);
  return url;
}
