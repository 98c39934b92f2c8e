// A small store: operations replace fields with new values (never change one
// in place), and a component redraws when a field it reads is no longer the
// same value.
import { useEffect, useReducer, useRef } from 'preact/hooks';

export function createStore(initial) {
  let state = initial;
  const subscribers = new Set();
  return {
    get: () => state,
    /** `change` is a patch or a function of the state giving one. */
    set(change) {
      const patch = typeof change === 'function' ? change(state) : change;
      if (!patch) return;
      const prev = state;
      state = { ...state, ...patch };
      for (const subscriber of [...subscribers]) subscriber(state, prev);
    },
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
  };
}

/** The value of one field; redraws only when it changes. */
export function useField(store, key) {
  return useSelected(store, (state) => state[key], key);
}

/**
 * What `select(state)` gives; redraws only when that changes, so a screen
 * that needs one fact of a busy field (whether there is a call) is not
 * drawn again on every change of it. `key` names the selection for its effect.
 */
export function useSelected(store, select, key) {
  const [, redraw] = useReducer((n) => n + 1, 0);
  const value = select(store.get());
  const shown = useRef(value);
  shown.current = value;
  const chosen = useRef(select);
  chosen.current = select;
  useEffect(() => {
    const check = () => {
      if (!Object.is(chosen.current(store.get()), shown.current)) redraw();
    };
    check();
    return store.subscribe(check);
  }, [store, key]);
  return value;
}
