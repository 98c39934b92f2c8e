// The page is idle while the window has no focus, is hidden, or has had no
// input for a minute; `data-idle` then pauses the animated background.
import * as clock from '../store/clock.js';
import { windowHasFocus } from '../store/focus.js';

const IDLE_AFTER_MS = 60000;
const CHECK_EVERY_MS = 5000;
const INPUTS = ['mousemove', 'mousedown', 'keydown', 'wheel'];

export function trackIdle(win = window, root = win.document.documentElement) {
  let lastInput = clock.now();
  const check = () => {
    const idle = !windowHasFocus() || win.document.hidden || clock.now() - lastInput >= IDLE_AFTER_MS;
    if (idle) root.dataset.idle = '';
    else delete root.dataset.idle;
  };
  const onInput = () => {
    lastInput = clock.now();
    if ('idle' in root.dataset) check();
  };
  INPUTS.forEach((name) => win.addEventListener(name, onInput, { capture: true, passive: true }));
  win.addEventListener('focus', check);
  win.addEventListener('blur', check);
  win.document.addEventListener('visibilitychange', check);
  const timer = clock.every(CHECK_EVERY_MS, check);
  check();
  return () => {
    INPUTS.forEach((name) => win.removeEventListener(name, onInput, { capture: true }));
    win.removeEventListener('focus', check);
    win.removeEventListener('blur', check);
    win.document.removeEventListener('visibilitychange', check);
    clock.stopEvery(timer);
  };
}
