// The call store: the current call's view (kept 1800 ms after the end for its
// note), the calls going on that the user may join, and whether the call is
// shown as the small box. Only the call engine writes `call` and `ongoing`.
import { createStore, useSelected } from '../store/store.js';
import { sameView } from './call_view.js';

export function createCallStore() {
  const store = createStore({ call: null, ongoing: new Map(), mini: false });
  return {
    ...store,
    /** Shows `view` of the current call, or of an ended one while the store still holds it; an unchanged view is not shown again. */
    show(view, current) {
      const shown = store.get().call;
      if (sameView(shown, view)) return;
      if (current || shown?.id === view.id) store.set({ call: view });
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

/** Whether a call is on, for screens that show no more of it: they redraw only when that changes. */
export const useInCall = () => useSelected(callStore, (state) => state.call !== null, 'inCall');
