// The user's settings record. The back end stores the whole record, so a
// change is only sent once the stored one is known: a change made before
// (or without) it would overwrite privacy rules and the lock with defaults.
//
// Writes go out one at a time, and each first reads the stored record again
// for its lock: the lock changes only through `changeLock`, so a stale copy
// (of this page or of another window) never drops or brings back `appLock`.
// Changes made while a write is out share the next one.
import { api } from '../api/commands.js';
import { DEFAULT_SETTINGS } from '../api/default_settings.js';
import { errorText } from '../api/errors.js';
import { mainStore } from './main_store.js';
import { createStore } from './store.js';

const sameJson = (a, b) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

export function createSettingsStore({ showError = (text) => mainStore.showToast(text) } = {}) {
  const store = createStore({ s: DEFAULT_SETTINGS });
  const listeners = new Set();
  let loading = null;
  let loaded = false;
  let lastError = null;
  let queue = Promise.resolve();
  let nextWrite = null;

  const publish = (record, patch, failed = false) => {
    store.set({ s: record });
    for (const listener of [...listeners]) listener(record, patch, failed);
  };

  function load() {
    loading = api.getSettings().then(
      (answer) => {
        loaded = true;
        publish({ ...DEFAULT_SETTINGS, ...answer });
        return true;
      },
      (error) => {
        lastError = error;
        publish(store.get().s, undefined, true);
        return false;
      },
    );
    return loading;
  }

  async function ready() {
    if (loaded || (await (loading ?? load())) || (await load())) return true;
    showError(errorText(lastError));
    return false;
  }

  const serial = (work) => {
    const run = queue.then(work);
    queue = run.catch(() => {});
    return run;
  };

  /** Sends the record, its lock taken from the store or from `change(storedLock)`. */
  async function write(change) {
    try {
      const stored = await api.getSettings();
      const storedLock = stored?.appLock ?? null;
      const lock = change ? await change(storedLock) : storedLock;
      if (lock === undefined) return false;
      if (!sameJson(lock, store.get().s.appLock)) publish({ ...store.get().s, appLock: lock }, { appLock: lock });
      await api.setSettings(store.get().s);
      return true;
    } catch (error) {
      showError(errorText(error));
      return false;
    }
  }

  function plainWrite() {
    nextWrite ??= serial(() => {
      nextWrite = null;
      return write(null);
    });
    return nextWrite;
  }

  /** Lays `patch` over the record at once and saves it; resolves to whether it was stored. */
  async function update(patch) {
    if (!(await ready())) return false;
    const { appLock, ...rest } = patch;
    publish({ ...store.get().s, ...rest }, rest);
    if ('appLock' in patch) return changeLock(() => appLock);
    return plainWrite();
  }

  /**
   * Changes the lock from the stored one: `change(storedLock)` gives the new
   * record (null for none), or undefined to leave it (the answer is then false).
   */
  async function changeLock(change) {
    if (!(await ready())) return false;
    return serial(() => write(change));
  }

  return {
    ...store,
    load,
    update,
    changeLock,
    /** `listener(record, patch, failed)`; patch is absent after a load, failed tells a load that brought only the defaults. */
    listen(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const settingsStore = createSettingsStore();
