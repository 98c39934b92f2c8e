// The call store: the current call's view (kept 1800 ms after the end for its
// note), the calls going on that the user may join, and whether the call is
// shown as the small box. Only the call engine writes `call` and `ongoing`.
import { createStore } from '../store/store.js';

export function createCallStore() {
  const store = createStore({ call: null, ongoing: new Map(), mini: false });
  return {
    ...store,
    /** Shows `view` of the current call, or of an ended one while the store still holds it. */
    show(view, current) {
      if (current || store.get().call?.id === view.id) store.set({ call: view });
    },
    /** Empties `call` (and `mini`) if it still holds call `id`. */
    drop(id) {
      if (store.get().call?.id === id) store.set({ call: null, mini: false });
    },
    setMini(on) {
      store.set({ mini: !!on && store.get().call !== null });
    },
  };
}

export const callStore = createCallStore();
