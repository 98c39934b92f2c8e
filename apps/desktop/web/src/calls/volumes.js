// Playback volumes: the user's own volume per person, kept in local storage
// under "kisi_ses", and the one formula every peer's playback goes through.
const KEY = 'kisi_ses';
const FULL = 0.995;

const clamp01 = (v) => Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));

/** The stored map user -> volume; unreadable content reads as empty. */
export function loadPeerVolumes(storage = globalThis.localStorage) {
  try {
    const map = JSON.parse(storage.getItem(KEY) ?? '{}');
    if (!map || typeof map !== 'object' || Array.isArray(map)) return {};
    return Object.fromEntries(Object.entries(map).filter(([, v]) => typeof v === 'number'));
  } catch {
    return {};
  }
}

/** Stores `v` for `user` (nearly full removes the entry); returns the new map. */
export function savePeerVolume(user, v, storage = globalThis.localStorage) {
  const map = { ...loadPeerVolumes(storage) };
  if (v >= FULL) delete map[user];
  else map[user] = clamp01(v);
  try {
    storage.setItem(KEY, JSON.stringify(map));
  } catch {
    // A full or refused storage keeps the volume for this page only.
  }
  return map;
}

/** What a peer's audio element plays at. */
export function playbackVolume({ outVolume, own = 1, deaf }) {
  return clamp01(clamp01(outVolume ?? 1) * (own ?? 1) * (deaf ? 0 : 1));
}
