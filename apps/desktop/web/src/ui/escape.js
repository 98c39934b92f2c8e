// One Escape for the whole page: it goes to the confirmation, else the popup
// menu, else the topmost dialog frame, and to nothing underneath.
import { useLayoutEffect, useRef } from 'preact/hooks';

const RANK = { frame: 1, menu: 2, confirm: 3 };
const entries = [];
let order = 0;

function topmost() {
  let best = null;
  for (const entry of entries) {
    if (!best || entry.rank > best.rank || (entry.rank === best.rank && entry.order > best.order)) best = entry;
  }
  return best;
}

document.addEventListener(
  'keydown',
  (event) => {
    if (event.key !== 'Escape') return;
    const top = topmost();
    if (!top) return;
    event.preventDefault();
    event.stopPropagation();
    top.handler();
  },
  true,
);

/** Registers `handler` for Escape at `level`; returns the unregister. */
export function onEscape(level, handler) {
  const entry = { rank: RANK[level], order: order++, handler };
  entries.push(entry);
  return () => {
    const index = entries.indexOf(entry);
    if (index >= 0) entries.splice(index, 1);
  };
}

/**
 * Escape calls `handler` while the component is shown: registered as it is
 * put on screen, not after the next paint, so a key pressed at once is heard.
 */
export function useEscape(level, handler) {
  const latest = useRef(handler);
  latest.current = handler;
  useLayoutEffect(() => onEscape(level, () => latest.current()), [level]);
}
