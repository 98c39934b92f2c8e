// The sidebar's own state: the search text and its message hits, the chosen
// filter and the folder being edited. Only the answer to the latest search
// applies, and none once the field is cleared.
import { api } from '../api/commands.js';
import { readFolders, withSaved, withoutFolder } from '../folders/folders.js';
import * as clock from '../store/clock.js';
import { createStore } from '../store/store.js';

export const SEARCH_WAIT_MS = 250;
const MIN_SEARCH = 2;

export function createSidebarStore({ settings }) {
  const store = createStore({ search: '', hits: [], filter: 'all', editing: null });
  const { get, set } = store;
  let timer = null;
  let latest = 0;

  function runSearch(query, ticket) {
    api.searchAll(query).then(
      (hits) => ticket === latest && set({ hits: Array.isArray(hits) ? hits : [] }),
      () => ticket === latest && set({ hits: [] }),
    );
  }

  const folders = () => readFolders(settings.get().s.folders);

  return {
    ...store,
    folders,

    setSearch(search) {
      clock.cancel(timer);
      const ticket = ++latest;
      const query = search.trim();
      const short = [...query].length < MIN_SEARCH;
      set({ search, ...(short ? { hits: [] } : null) });
      if (short) return;
      timer = clock.after(SEARCH_WAIT_MS, () => runSearch(query, ticket));
    },

    setFilter: (filter) => set({ filter }),
    /** `editing`: {folder} with folder null for a new one, or null to close. */
    setEditing: (editing) => set({ editing }),

    async saveFolder(editing, draft) {
      return settings.update({ folders: withSaved(folders(), editing, draft) });
    },

    async deleteFolder(id) {
      if (get().filter === 'f:' + id) set({ filter: 'all' });
      return settings.update({ folders: withoutFolder(folders(), id) });
    },
  };
}
