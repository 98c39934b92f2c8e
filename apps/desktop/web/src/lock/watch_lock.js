// What the lock watches on the page: input (for the idle time), Ctrl+L, the
// idle check every 15 s and the settings. While locked, no key press reaches
// any other handler of the page: Ctrl+L is the only shortcut, and typing
// into the lock screen's field still works (it is the key's default action).
import * as clock from '../store/clock.js';

const IDLE_CHECK_MS = 15000;
const INPUTS = ['mousemove', 'mousedown'];

export function watchLock(lock, settingsStore, win = window) {
  const stopSettings = settingsStore.listen((record, patch, failed) => lock.onSettings(record, patch, failed));
  const onInput = () => lock.noteInput();
  const onKey = (event) => {
    lock.noteInput();
    if (event.ctrlKey && (event.key === 'l' || event.key === 'L') && lock.configured()) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!lock.get().locked) lock.lockNow();
    } else if (lock.get().locked) {
      event.stopImmediatePropagation();
    }
  };
  INPUTS.forEach((name) => win.addEventListener(name, onInput, true));
  win.addEventListener('keydown', onKey, true);
  const timer = clock.every(IDLE_CHECK_MS, () => lock.checkIdle());
  return () => {
    stopSettings();
    INPUTS.forEach((name) => win.removeEventListener(name, onInput, true));
    win.removeEventListener('keydown', onKey, true);
    clock.stopEvery(timer);
  };
}
