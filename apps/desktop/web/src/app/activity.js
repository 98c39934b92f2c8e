// Whether the user is at the window: focused, with input in the last three
// minutes. The back end hears only changes.
import { api } from '../api/commands.js';
import * as clock from '../store/clock.js';
import { windowHasFocus } from '../store/focus.js';

const IDLE_AFTER_MS = 180000;
const CHECK_EVERY_MS = 30000;
const INPUTS = ['mousemove', 'mousedown', 'keydown'];

export function trackActivity(win = window) {
  let lastInput = clock.now();
  let active = null;

  const check = () => {
    const now = windowHasFocus() && clock.now() - lastInput < IDLE_AFTER_MS;
    if (now === active) return;
    active = now;
    api.setActive(now).catch(() => {});
  };
  const onInput = () => {
    lastInput = clock.now();
    if (!active) check();
  };

  INPUTS.forEach((name) => win.addEventListener(name, onInput, true));
  win.addEventListener('focus', check);
  win.addEventListener('blur', check);
  const timer = clock.every(CHECK_EVERY_MS, check);
  check();
  return () => {
    INPUTS.forEach((name) => win.removeEventListener(name, onInput, true));
    win.removeEventListener('focus', check);
    win.removeEventListener('blur', check);
    clock.stopEvery(timer);
  };
}
