// What the main window believes of the call window: open, or failed to open
// for a call (which then stays in the main window). The call window's bridge
// keeps it; until there is one the call is always shown in the main window.
import { createStore } from '../store/store.js';

export const callWindowStore = createStore({ open: false, failedId: null });
