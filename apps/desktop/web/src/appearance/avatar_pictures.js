// Avatar pictures as in-memory addresses: fetched once per user and version,
// the previous version's address released when a new one arrives.
import { api } from '../api/commands.js';
import { createStore } from '../store/store.js';

/** `urls`: key ("me" for the user's own) to {ver, url}; url null while unknown or failed. */
export const pictureStore = createStore({ urls: new Map() });
const pending = new Map(); // key + version → promise
const wanted = new Map(); // key → the version asked for last

export const pictureType = (bytes) => (bytes[0] === 0x47 && bytes[1] === 0x49 ? 'image/gif' : 'image/jpeg');

function keep(key, ver, url) {
  const old = pictureStore.get().urls.get(key);
  if (old && old.ver !== ver && old.url) URL.revokeObjectURL(old.url);
  pictureStore.set((s) => ({ urls: new Map(s.urls).set(key, { ver, url }) }));
}

/** Starts fetching `user`'s picture of version `ver` unless it is known or on its way. */
export function wantPicture(user, ver) {
  const key = user ?? 'me';
  if (!ver || pictureStore.get().urls.get(key)?.ver === ver) return;
  const id = key + '\n' + ver;
  wanted.set(key, ver);
  if (pending.has(id)) return;
  const fetching = api
    .avatarData(user ?? null)
    .then((bytes) => URL.createObjectURL(new Blob([bytes], { type: pictureType(bytes) })))
    .catch(() => null)
    .then((url) => {
      pending.delete(id);
      // A newer version may have been asked for meanwhile.
      if (wanted.get(key) !== ver) {
        if (url) URL.revokeObjectURL(url);
        return;
      }
      keep(key, ver, url);
    });
  pending.set(id, fetching);
}
