// The user's settings record. The back end stores the whole record, so a
// change is only sent once the stored one is known: a change made before
// (or without) it would overwrite privacy rules and the lock with defaults.
import { api } from '../api/commands.js';
import { DEFAULT_SETTINGS } from '../api/default_settings.js';
import { errorText } from '../api/errors.js';
import { mainStore } from './main_store.js';
import { createStore } from './store.js';

export function createSettingsStore({ showError = (text) => mainStore.showToast(text) } = {}) {
  const store = createStore({ s: DEFAULT_SETTINGS });
  const listeners = new Set();
  let loading = null;
  let loaded = false;
  let lastError = null;

  const publish = (record, patch) => {
    store.set({ s: record });
    for (const listener of [...listeners]) listener(record, patch);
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
        publish(store.get().s);
        return false;
      },
    );
    return loading;
  }

  async function update(patch) {
    if (!loaded && !(await (loading ?? load())) && !(await load())) {
      showError(errorText(lastError));
      return false;
    }
    const record = { ...store.get().s, ...patch };
    publish(record, patch);
    try {
      await api.setSettings(record);
      return true;
    } catch (error) {
      showError(errorText(error));
      return false;
    }
  }

  return {
    ...store,
    load,
    update,
    /** `listener(record, patch)`; patch is absent after a load. */
    listen(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const settingsStore = createSettingsStore();
