// Whether the window has focus; tests replace the probe (a browser under
// automation reports every page as focused).
let probe = () => document.hasFocus();

export function windowHasFocus() {
  return probe();
}

export function replaceFocusProbe(fn) {
  probe = fn;
}
