// The call log screen's state: the filter, the picking of people for a new
// call, and when the calls view was last seen ("aramalar_goruldu", kept in
// local storage), from which the sidebar's badge counts unseen missed calls.
import { readLocal, writeLocal } from '../store/local.js';
import { createStore } from '../store/store.js';
import { togglePick } from './call_log_rules.js';

export const SEEN_KEY = 'aramalar_goruldu';

function storedSeen() {
  const value = Number(readLocal(SEEN_KEY));
  return Number.isFinite(value) && value > 0 ? value : 0;
}

export function createCallLogStore() {
  const store = createStore({ filter: 'all', picking: false, picked: [], seenAt: storedSeen() });
  return {
    ...store,
    setFilter: (filter) => store.set({ filter }),
    startPicking: () => store.set({ picking: true, picked: [] }),
    stopPicking: () => store.set({ picking: false, picked: [] }),
    toggle: (user) => store.set({ picked: togglePick(store.get().picked, user) }),
    /** The calls view is seen at `now`: nothing before it counts as unseen. */
    markSeen(now) {
      writeLocal(SEEN_KEY, String(now));
      store.set({ seenAt: now });
    },
  };
}

export const callLogStore = createCallLogStore();
