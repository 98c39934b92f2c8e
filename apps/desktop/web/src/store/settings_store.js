// The user's settings record. The back end stores the whole record, so a
// change is only sent once the stored one is known: a change made before
// (or without) it would overwrite privacy rules and the lock with defaults.
//
// Writes go out one at a time, and each first reads the stored record again
// for its lock: the lock changes only through `changeLock`, so a stale copy
// (of this page or of another window) never drops or brings back `appLock`.
// Changes made while a write is out share the next one. A change out of its
// key's range is refused before it is laid; a write the back end refused
// brings the stored record back, so one bad value never blocks the next.
// `settled` tells when every write is out, before the account changes.
import { api } from '../api/commands.js';
import { DEFAULT_SETTINGS } from '../api/default_settings.js';
import { errorText } from '../api/errors.js';
import { tr } from '../i18n/translate.js';
import { mainStore } from './main_store.js';
import { settingsProblem } from './settings_rules.js';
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
  // Every update and lock change not answered yet, waiting for the load included.
  const outstanding = new Set();
  const tracked = (work) => {
    const running = work();
    outstanding.add(running);
    running.finally(() => outstanding.delete(running)).catch(() => {});
    return running;
  };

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

  const refuse = (key) => {
    showError(key === 'appLock' ? tr('uygulama kilidi kaydı geçersiz') : tr('geçersiz ayar: {key}', { key }));
    return false;
  };

  /** Sends the record, its lock taken from the store or from `change(storedLock)`. */
  async function write(change) {
    let sent = false;
    try {
      const stored = await api.getSettings();
      const storedLock = stored?.appLock ?? null;
      const lock = change ? await change(storedLock) : storedLock;
      if (lock === undefined) return false;
      if (change && settingsProblem({ appLock: lock }, { appLock: storedLock })) return refuse('appLock');
      if (!sameJson(lock, store.get().s.appLock)) publish({ ...store.get().s, appLock: lock }, { appLock: lock });
      sent = true;
      await api.setSettings(store.get().s);
      return true;
    } catch (error) {
      showError(errorText(error));
      // The back end kept what it had: so does the page.
      if (sent) await load();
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
  const update = (patch) => tracked(() => laid(patch));
  async function laid(patch) {
    if (!(await ready())) return false;
    const { appLock, ...rest } = patch;
    const problem = settingsProblem({ ...store.get().s, ...rest }, store.get().s);
    if (problem) return refuse(problem);
    publish({ ...store.get().s, ...rest }, rest);
    if ('appLock' in patch) return changeLock(() => appLock);
    return plainWrite();
  }

  /**
   * Changes the lock from the stored one: `change(storedLock)` gives the new
   * record (null for none), or undefined to leave it (the answer is then false).
   */
  const changeLock = (change) => tracked(() => lockChanged(change));
  async function lockChanged(change) {
    if (!(await ready())) return false;
    return serial(() => write(change));
  }

  return {
    ...store,
    load,
    update,
    changeLock,
    /** Stores the whole record as the page holds it (after the lock opened it: a damaged stored one is replaced). */
    rewrite: () => tracked(async () => (await ready()) && plainWrite()),
    /** Resolves once every change asked for so far has been answered, the writes it led to included. */
    async settled() {
      while (outstanding.size) await Promise.allSettled([...outstanding]);
      await queue;
    },
    /** `listener(record, patch, failed)`; patch is absent after a load, failed tells a load that brought only the defaults. */
    listen(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const settingsStore = createSettingsStore();
