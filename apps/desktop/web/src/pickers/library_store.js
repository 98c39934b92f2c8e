// The sticker library as the page last heard it: empty until the first
// answer, loaded when a panel or a pack card needs it and again on every
// "stickers-changed" once loaded; a failed load keeps what was there. An
// answer older than the last one shown is dropped.
import { api, onEvent } from '../api/index.js';
import { createStore } from '../store/store.js';
import { EMPTY_LIBRARY, readLibrary } from './library_rules.js';

export const libraryStore = createStore({ lib: EMPTY_LIBRARY, loaded: false });

let latest = 0;

/** Shows a library view some command answered. */
export function showLibrary(view) {
  latest++;
  libraryStore.set({ lib: readLibrary(view), loaded: true });
}

export async function loadLibrary() {
  const mine = ++latest;
  try {
    const view = await api.stickerLib();
    if (mine === latest) libraryStore.set({ lib: readLibrary(view), loaded: true });
  } catch {
    // The last library stays.
  }
}

/** Loads the library unless it is there already. */
export function needLibrary() {
  if (!libraryStore.get().loaded) loadLibrary();
}

onEvent('stickers-changed', () => {
  if (libraryStore.get().loaded) loadLibrary();
});
