// The page's one popup menu and one confirmation question.
import { createStore } from '../store/store.js';

export const menuStore = createStore({ menu: null, confirm: null });

/** Opens `items` at `point`, replacing any open menu. */
export function openMenu(point, items, header = null, owner = null) {
  menuStore.set({ menu: { x: point.x, y: point.y, items, header, owner } });
}

export function closeMenu() {
  if (menuStore.get().menu) menuStore.set({ menu: null });
}

/** Asks; resolves to the chosen button's value, or null when cancelled. */
export function ask(title, text, buttons) {
  menuStore.get().confirm?.resolve(null);
  return new Promise((resolve) => {
    const confirm = {
      title,
      text,
      buttons,
      resolve(value) {
        if (menuStore.get().confirm === confirm) menuStore.set({ confirm: null });
        resolve(value);
      },
    };
    menuStore.set({ confirm });
  });
}

const EDGE = 8;

/** Where a menu of `size` opens near `point` so it stays inside the window. */
export function placeMenu(point, size, viewport) {
  return {
    x: Math.max(0, Math.min(point.x, viewport.width - size.width - EDGE)),
    y: Math.max(0, Math.min(point.y, viewport.height - size.height - EDGE)),
  };
}
