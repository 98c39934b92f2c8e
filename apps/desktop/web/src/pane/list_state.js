// What the message list keeps of each conversation between its showings: the
// measured heights of its items, where the view was (the item at its top and
// how far above the top that item begins; `atBottom` when it was at the
// bottom), the view's height, and whether an older page is on its way. So a chat opens where the
// user left it, and another chat's position or loading never carries over.
import { MeasuredHeights } from './list_window.js';

const states = new Map();

export function listStateOf(conv) {
  let state = states.get(conv);
  if (!state) {
    state = { heights: new MeasuredHeights(), anchor: null, atBottom: true, loading: false, viewPx: 0 };
    states.set(conv, state);
  }
  return state;
}

export function forgetListStates() {
  states.clear();
}
