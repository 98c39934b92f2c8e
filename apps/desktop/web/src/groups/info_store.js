// The group information's own state: which sub-view replaces its content
// (the rights editor of a member, the channel editor, adding members) and
// which text field is being edited.
import { createStore } from '../store/store.js';

export function createInfoStore() {
  const store = createStore({ sub: null, editing: null });
  return {
    ...store,
    /** `sub`: null, {kind: "rights", user}, {kind: "channel", id} (id null: new) or {kind: "add"}. */
    show: (sub) => store.set({ sub }),
    back: () => store.set({ sub: null }),
    /** The field being edited: "name", "about", "rules" or null. */
    edit: (editing) => store.set({ editing }),
    reset: () => store.set({ sub: null, editing: null }),
  };
}

export const infoStore = createInfoStore();
