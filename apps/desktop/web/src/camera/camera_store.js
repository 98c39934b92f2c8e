// The call window page's state: the last snapshot (none before the first),
// the tracks the local link brought (`self` and `remote` by slot), the
// user's choices in this window, the add panel and the compact form.
import { createStore } from '../store/store.js';

export function createCameraStore() {
  return createStore({
    snap: null,
    self: null,
    remote: [],
    swapped: false,
    keepOnTop: false,
    panel: null, // {list, max}
    ticked: [],
    compact: false,
  });
}

export const cameraStore = createCameraStore();
