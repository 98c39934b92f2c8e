// The theme: "system" follows the desktop's colour scheme as it changes,
// "light" and "dark" are fixed. `data-theme` holds the choice, `data-mode`
// what it resolves to now; "tema" keeps the choice for the next start.
import { readLocal, writeLocal } from '../store/local.js';
import { createStore } from '../store/store.js';

export const THEMES = ['system', 'light', 'dark'];
const STORAGE_KEY = 'tema';
const LIGHT_QUERY = '(prefers-color-scheme: light)';

/** `mode`: what the theme resolves to now, for previews that follow it. */
export const modeStore = createStore({ mode: 'dark' });

export const validTheme = (theme) => (THEMES.includes(theme) ? theme : 'system');

/** "light" or "dark": the theme as it resolves while the desktop prefers light or not. */
export function resolveMode(theme, desktopLight) {
  return theme === 'light' || (theme === 'system' && desktopLight) ? 'light' : 'dark';
}

/** Applies the stored theme now and keeps `data-mode` in line with the desktop; returns {apply, stop}. */
export function createTheme(win = window, root = win.document.documentElement) {
  const media = win.matchMedia?.(LIGHT_QUERY) ?? null;
  let theme = validTheme(readLocal(STORAGE_KEY));
  const show = () => {
    root.dataset.theme = theme;
    const mode = resolveMode(theme, media?.matches === true);
    root.dataset.mode = mode;
    modeStore.set({ mode });
  };
  media?.addEventListener('change', show);
  show();
  return {
    apply(next) {
      theme = validTheme(next);
      writeLocal(STORAGE_KEY, theme);
      show();
    },
    stop: () => media?.removeEventListener('change', show),
  };
}
