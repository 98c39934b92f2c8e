// The emoji chosen lately, newest first, without repeats, at most 32, kept
// under "emoji-son" in local storage.
import { readLocalJson, writeLocal } from '../store/local.js';

export const RECENT_KEY = 'emoji-son';
export const RECENT_MAX = 32;

/** `list` with `emoji` moved to the front. */
export function withRecent(list, emoji) {
  return [emoji, ...list.filter((e) => e !== emoji)].slice(0, RECENT_MAX);
}

/** The stored list; anything unreadable in it is left out. */
export function readRecent() {
  const stored = readLocalJson(RECENT_KEY);
  if (!Array.isArray(stored)) return [];
  const list = [];
  for (const e of stored) if (typeof e === 'string' && e && !list.includes(e)) list.push(e);
  return list.slice(0, RECENT_MAX);
}

/** Puts `emoji` first in the stored list; the new list. */
export function rememberEmoji(emoji) {
  const next = withRecent(readRecent(), emoji);
  writeLocal(RECENT_KEY, JSON.stringify(next));
  return next;
}
