// The page's one popup menu and one confirmation question.
import { createStore } from '../store/store.js';

export const menuStore = createStore({ menu: null, confirm: null });

/**
 * Opens `items` at `point`, replacing any open menu; nothing opens with
 * neither items nor header. The element that had the focus gets it back when
 * the menu closes from inside (a choice, Escape).
 */
export function openMenu(point, items, header = null, owner = null) {
  if (!items.length && !header) return;
  // A menu that replaces one keeps the first one's opener, not its item.
  const opener = menuStore.get().menu?.opener ?? document.activeElement;
  menuStore.set({ menu: { x: point.x, y: point.y, items, header, owner, opener } });
}

export function closeMenu() {
  if (menuStore.get().menu) menuStore.set({ menu: null });
}

const below = (rect) => ({ x: rect.left, y: rect.bottom + 4 });

/**
 * Where a menu opened by `event` goes: the pointer's position, or, for a
 * click that has none (Enter or Space on the control), `place` of the
 * control's rectangle (default: under its left edge).
 */
export function menuPoint(event, place = below) {
  const pointer = event.type === 'click' ? event.detail > 0 : event.clientX !== 0 || event.clientY !== 0;
  return pointer ? { x: event.clientX, y: event.clientY } : place(event.currentTarget.getBoundingClientRect());
}

let asked = 0;

/** Asks; resolves to the chosen button's value, or null when cancelled. */
export function ask(title, text, buttons) {
  menuStore.get().confirm?.resolve(null);
  return new Promise((resolve) => {
    const confirm = {
      id: ++asked,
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
