// The window's look: applied from local storage before anything is drawn,
// then from the settings record whenever its theme, accent, wallpaper or
// look change (so the loaded settings win over the local copies).
import { applyLook, storedLook } from './look.js';
import { createTheme } from './theme.js';
import { applyAccentWallpaper, storedAccentWallpaper } from './wallpaper.js';

let theme = null;

/** Draws the stored look now; safe to call more than once. */
export function applyStoredAppearance(win = window) {
  theme ??= createTheme(win);
  applyAccentWallpaper(...storedAccentWallpaper());
  applyLook(storedLook());
}

/** Follows the settings record; returns the function that stops it. */
export function followSettings(settingsStore, win = window) {
  applyStoredAppearance(win);
  const touches = (patch, ...keys) => !patch || keys.some((key) => key in patch);
  const stop = settingsStore.listen((record, patch) => {
    if (touches(patch, 'theme')) theme.apply(record.theme);
    if (touches(patch, 'accent', 'wallpaper')) applyAccentWallpaper(record.accent, record.wallpaper);
    if (touches(patch, 'look')) applyLook(record.look);
  });
  return () => {
    stop();
    theme?.stop();
    theme = null;
  };
}
